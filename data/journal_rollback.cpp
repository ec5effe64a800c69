// Rolling a change back and undoing it: the journal's tables opened (and
// recounted when a batch append left records past the count), every
// before-image put back, the appended records deleted; the undo first
// checks that every touched record still holds what the change wrote.
#include "data/journal_rollback.h"

#include <algorithm>
#include <functional>
#include <numeric>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/store_access.h"
#include "data/journal_salvage.h"
#include "engine/engine.h"
#include "engine/table.h"

namespace kpr {
namespace journal {
namespace {

// The record count a table's header holds, and the whole records its file
// holds; false when they cannot be read.
bool Counts(FileSystem* fs, const std::string& path, uint32_t* stored, uint64_t* in_file) {
  std::unique_ptr<File> f;
  char h[12];
  uint64_t size = 0;
  if (!fs->Open(path, OpenMode::kReadOnly, &f).ok() || !f->Size(&size).ok() ||
      !ReadExact(f.get(), 0, sizeof h, h).ok()) {
    return false;
  }
  *stored = DecodeFixed32(h + 4);
  const uint64_t header = DecodeFixed16(h + 8), length = DecodeFixed16(h + 10);
  if (length == 0) return false;
  *in_file = size > header ? (size - header) / length : 0;
  return true;
}

// The journal's tables opened for writing by the store's engine. With
// mend_appends, a table that a batch append of the change left with its
// count out of step with its records (every record of before the change
// still there, only appended ones past the count or a count raised part
// way) is recounted first: the appended records are then marked deleted
// like any other.
Status OpenTables(Engine& engine, const Contents& c, bool mend_appends, std::vector<Table*>* out) {
  out->clear();
  Status s;
  for (const auto& jt : c.tables) {
    Table* t = nullptr;
    s = engine.Open(jt.name, &t);
    if (s.ok() && mend_appends && !t->dbf()->damage().empty()) {
      const std::string path = t->path();
      uint32_t stored = 0;
      uint64_t in_file = 0;
      (void)engine.Close(t);  // read only so far: nothing pending to lose
      t = nullptr;
      std::string done;
      const bool counted = Counts(engine.fs(), path, &stored, &in_file);
      if (counted && stored >= jt.count_before && in_file >= jt.count_before) {
        s = DbfTable::Recount(engine.fs(), path, &done);
      } else if (counted) {
        // Not what a batch append leaves: a recount could lose or take in
        // records the change never wrote.
        const std::string before = std::to_string(jt.count_before) + " records from before the " +
                                    c.name.toStdString();
        s = Status::Corruption(
            path + ": the header counts " + std::to_string(stored) + " records and the file holds " +
            std::to_string(in_file) + "; " +
            (in_file < jt.count_before ? "of the " + before + " some are missing"
                                       : "the header counts fewer than the " + before) +
            ", so the table is not recounted and the change is not rolled back");
      }
      if (s.ok()) s = engine.Open(jt.name, &t);
    }
    if (!s.ok()) break;
    out->push_back(t);
    if (!t->dbf()->damage().empty()) {
      s = Status::Corruption(t->dbf()->damage());
      break;
    }
    if (t->dbf()->record_length() != jt.record_length) {
      s = Status::Corruption(t->file_name() + ": its record length is not the journal's");
      break;
    }
    // Every record the journal puts back must still be there.
    if (t->RecCount() < jt.count_before) {
      s = Status::Corruption(t->file_name() + ": holds " + std::to_string(t->RecCount()) +
                             " records, fewer than the " + std::to_string(jt.count_before) +
                             " the journal's change began with");
      break;
    }
  }
  if (!s.ok()) {
    for (Table* t : *out) (void)engine.Close(t);  // the first failure is the one to tell
    out->clear();
  }
  return s;
}

Status CloseTables(Engine& engine, const std::vector<Table*>& tables) {
  Status first;
  for (Table* t : tables) {
    Status s = engine.Close(t);
    if (first.ok() && !s.ok()) first = s;
  }
  return first;
}

// Whole records the table's file holds, counted or not.
uint64_t RecordsInFile(FileSystem* fs, Table* t) {
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!fs->Open(t->path(), OpenMode::kReadOnly, &f).ok() || !f->Size(&size).ok()) return 0;
  const DbfHeader& h = t->dbf()->header();
  return size > h.header_length ? (size - h.header_length) / h.record_length : 0;
}

// Every before-image back, every record past the count before marked
// deleted, the tables forced to disk. May be done any number of times.
Status PutBack(Engine& engine, const Contents& c, const std::vector<Table*>& tables) {
  for (size_t i = 0; i < c.tables.size(); ++i) {
    const JournalTable& jt = c.tables[i];
    Table* t = tables[i];
    // An append cut off before its count was written leaves a record past
    // the count: an appended record takes its place, to be deleted below.
    if (RecordsInFile(engine.fs(), t) > t->RecCount()) {
      KPR_RETURN_IF_ERROR(t->AppendBlank());
      KPR_RETURN_IF_ERROR(t->Flush());
    }
    // One write in record order: the before-images, then the records past
    // the count before marked deleted (their tags' keys going as those of
    // the records put back return, in one pass).
    const bool in_order = InRecordOrder(jt);
    if (in_order && t->RecCount() <= jt.count_before) {
      // Nothing was added: the images as the journal holds them.
      KPR_RETURN_IF_ERROR(t->WriteRecords(jt.recnos, jt.images));
      KPR_RETURN_IF_ERROR(t->Flush());
      KPR_RETURN_IF_ERROR(t->dbf()->Sync());
      continue;
    }
    std::vector<uint32_t> recnos;
    LargeBuffer images;
    recnos.reserve(jt.recnos.size());
    images.reserve(jt.images.size());
    if (in_order) {
      recnos = jt.recnos;
      images.append(jt.images);
    } else {
      for (size_t k : ByRecno(jt)) {
        recnos.push_back(jt.recnos[k]);
        images.append(jt.images.data() + k * jt.record_length, jt.record_length);
      }
    }
    std::string rec(jt.record_length, ' ');
    for (uint32_t r = jt.count_before + 1; r <= t->RecCount(); ++r) {
      KPR_RETURN_IF_ERROR(t->dbf()->Read(r, rec.data()));
      if (rec[0] == '*') continue;
      rec[0] = '*';
      recnos.push_back(r);
      images.append(rec);
    }
    KPR_RETURN_IF_ERROR(t->WriteRecords(recnos, images));
    KPR_RETURN_IF_ERROR(t->Flush());
    KPR_RETURN_IF_ERROR(t->dbf()->Sync());
  }
  return Status::OK();
}

}  // namespace

Status GoTo(Table* t, uint32_t recno) {
  const Positioned p = t->Go(recno);
  if (!p.ok()) return p.status();
  if (p == Table::kOnRecord) return Status::OK();
  return Status::Corruption(t->file_name() + ": record " + std::to_string(recno) + " is gone");
}

bool InRecordOrder(const JournalTable& jt) {
  return std::adjacent_find(jt.recnos.begin(), jt.recnos.end(), std::greater_equal<>()) ==
         jt.recnos.end();
}

std::vector<size_t> ByRecno(const JournalTable& jt) {
  std::vector<size_t> order(jt.recnos.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jt.recnos[a] < jt.recnos[b]; });
  return order;
}

Status PutBackOnly(DataStore& store, const Contents& c) {
  Engine& engine = StoreAccess::engine(store);
  std::vector<Table*> tables;
  KPR_RETURN_IF_ERROR(OpenTables(engine, c, /*mend_appends=*/true, &tables));
  Status s = PutBack(engine, c, tables);
  Status closed = CloseTables(engine, tables);
  return s.ok() ? closed : s;
}

Status PutBackAndRetire(DataStore& store, const Contents& c) {
  KPR_RETURN_IF_ERROR(PutBackOnly(store, c));
  return RemoveJournal(store.fs(), JournalPath(store));
}

}  // namespace journal

using namespace journal;

std::optional<JournalState> ReadJournal(DataStore& store) {
  Contents c;
  if (!ReadContents(store.fs(), JournalPath(store), /*whole=*/false, &c).ok()) {
    return std::nullopt;
  }
  JournalState j;
  j.name = c.name;
  j.finished = c.state == kFinished;
  j.when = QDateTime::fromMSecsSinceEpoch(c.state == kWriting ? c.started : c.finished);
  j.records = static_cast<long>(c.images);
  j.appended = static_cast<long>(c.appended);
  return j;
}

Status RecoverUnfinishedChange(DataStore& store, std::string* what) {
  what->clear();
  FileSystem* fs = store.fs();
  const std::string path = JournalPath(store);
  const FileSystem::EntryKind kind = fs->Kind(path);
  if (kind == FileSystem::EntryKind::kNone) return Status::OK();
  Contents c;
  Status s = kind == FileSystem::EntryKind::kRegular
                 ? ReadContents(fs, path, /*whole=*/false, &c)
                 : Status::Corruption(path + ": not a plain file");
  if (s.IsNotFound()) return Status::OK();
  if (s.ok() && c.state == kFinished) return Status::OK();
  if (s.ok()) {
    c = Contents();
    s = ReadContents(fs, path, /*whole=*/true, &c);
  }
  // A journal that cannot be trusted is set aside, saying what it leaves
  // to be checked; a disk that failed to read it leaves it for next time.
  if (!s.ok()) return JournalDamage(fs, path, s) ? SetAsideDamagedJournal(store, s, what) : s;
  KPR_RETURN_IF_ERROR(PutBackAndRetire(store, c));
  const std::string name = c.name.toStdString();
  *what = c.state == kWriting
              ? "The " + name + " that did not finish was rolled back (" +
                    std::to_string(c.images) + " records put back)"
              : "The undo of the " + name + " was completed";
  return Status::OK();
}

Status VerifyJournal(DataStore& store) {
  FileSystem* fs = store.fs();
  const std::string path = JournalPath(store);
  switch (fs->Kind(path)) {
    case FileSystem::EntryKind::kNone:
      return Status::OK();
    case FileSystem::EntryKind::kRegular: {
      Contents c;
      return ReadContents(fs, path, /*whole=*/true, &c);
    }
    default:
      return Status::Corruption(path + ": damaged change journal (not a plain file)");
  }
}

Status PendingRecovery(DataStore& store, std::string* what) {
  what->clear();
  Contents c;
  Status s = ReadContents(store.fs(), JournalPath(store), /*whole=*/false, &c);
  if (s.IsNotFound()) return Status::OK();
  KPR_RETURN_IF_ERROR(s);
  const std::string name = c.name.toLower().toStdString();
  if (c.state == kWriting) {
    *what = "holds the " + name + " that did not finish, which must be rolled back";
  } else if (c.state == kUndoing) {
    *what = "holds the undo of the " + name + ", which did not finish and must be completed";
  }
  return Status::OK();
}

Status UndoJournal(DataStore& store, long* restored) {
  *restored = 0;
  Engine& engine = StoreAccess::engine(store);
  FileSystem* fs = engine.fs();
  const std::string path = JournalPath(store);
  Contents c;
  Status s = ReadContents(fs, path, /*whole=*/true, &c);
  if (s.IsNotFound()) return Status::NotFound("There is no bulk change to undo");
  KPR_RETURN_IF_ERROR(s);
  if (c.state != kFinished) {
    return Status::InvalidArgument("The " + c.name.toStdString() +
                                   " did not finish; it is rolled back when the program starts");
  }
  std::vector<Table*> tables;
  KPR_RETURN_IF_ERROR(OpenTables(engine, c, /*mend_appends=*/false, &tables));
  // Every touched record must still hold what the change wrote.
  const std::string name = c.name.toStdString();
  for (size_t i = 0; s.ok() && i < c.tables.size(); ++i) {
    const JournalTable& jt = c.tables[i];
    Table* t = tables[i];
    if (t->RecCount() != jt.count_after) {
      s = Status::InvalidArgument(t->file_name() + ": records were added or removed since the " +
                                  name + "; it can no longer be undone");
      break;
    }
    // One pass in record order over the records the change wrote: its
    // images (in the order of their record numbers), then those it added.
    std::vector<size_t> order;
    if (!InRecordOrder(jt)) order = ByRecno(jt);
    const size_t images = jt.recnos.size();
    const size_t expected = jt.after.size();
    auto place = [&](size_t i) { return i < images && !order.empty() ? order[i] : i; };
    auto recno_at = [&](size_t i) {
      return i < images ? jt.recnos[place(i)] : jt.count_before + 1 + static_cast<uint32_t>(i - images);
    };
    size_t next = 0;
    uint32_t changed = 0;
    s = t->ScanRecords([&](uint32_t recno, const char* rec) {
      if (next < expected && recno_at(next) == recno) {
        if (Hash(rec, jt.record_length) != jt.after[place(next)]) {
          changed = recno;
          return false;
        }
        ++next;
      }
      return next < expected;
    });
    if (s.ok() && changed != 0) {
      s = Status::InvalidArgument(t->file_name() + " record " + std::to_string(changed) +
                                  " no longer holds what the " + name +
                                  " wrote; nothing was undone");
    }
    if (s.ok() && next < expected) {
      s = Status::Corruption(t->file_name() + ": record " + std::to_string(recno_at(next)) +
                             " is gone");
    }
  }
  if (s.ok()) s = WriteState(fs, path, kUndoing);
  if (s.ok()) {
    MoveGeneration();
    s = PutBack(engine, c, tables);
  }
  Status closed = CloseTables(engine, tables);
  if (s.ok()) s = closed;
  if (s.ok()) s = RemoveJournal(fs, path);
  if (s.ok()) *restored = static_cast<long>(c.images + c.appended);
  // The records it had added are now marked deleted, and a record it had
  // deleted may be back: the tables it touched are packed at exit.
  if (s.ok()) {
    for (const JournalTable& jt : c.tables) StoreAccess::MarkDeleted(store, jt.name);
  }
  return s;
}

void EndUndo(DataStore& store) {
  auto& marks = StoreAccess::journal_marks(store);
  if (marks.writing || marks.no_undo_at == Generation()) return;
  FileSystem* fs = store.fs();
  const std::string path = JournalPath(store);
  Contents c;
  // An unfinished change stays for its rollback; only a finished one ends.
  if (ReadContents(fs, path, /*whole=*/false, &c).ok() && c.state == kFinished) {
    (void)RemoveJournal(fs, path);  // a finished journal left behind undoes nothing by itself
  }
  marks.no_undo_at = Generation();
}

}  // namespace kpr
