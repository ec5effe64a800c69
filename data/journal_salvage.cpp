// A journal that cannot be trusted whole (damaged, cut short, forged, or no
// plain file at all) must not keep the books shut. What of it can still be
// trusted is used: each part of a journal carries its own check, so a
// change that did not finish is rolled back from every before-image whose
// check holds. The journal is then set aside under a new name for
// inspection, and the records it could not put back are named.
#include <QString>
#include <algorithm>
#include <memory>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/installed_tables.h"
#include "data/journal_file.h"
#include "data/journal_rollback.h"
#include "data/journal_salvage.h"
#include "engine/dbf_table.h"

namespace kpr {
namespace journal {
namespace {

// One table's part of a damaged journal.
struct SalvagedTable {
  JournalTable trusted;           // its header, and the images whose check holds
  std::vector<uint32_t> damaged;  // record numbers (as given) of images that failed theirs
  // Its checks hold but its parts disagree (a record outside the count it
  // gives, or twice): made to look whole, so nothing of it is used.
  bool forged = false;
};

// What can be read of a damaged journal. Only parts whose own check holds
// are trusted (checked journals); of an older journal without checks
// nothing is, and its images only say which records to look at.
struct Salvaged {
  bool readable = false;  // its header starts as a journal's
  bool checked = false;   // its parts carry checks
  char state = 0;
  std::string name;
  std::vector<SalvagedTable> tables;
  bool broken = false;  // it breaks off before the parts its header counts
};

Salvaged Salvage(FileSystem* fs, const std::string& path) {
  Salvaged out;
  if (fs->Kind(path) != FileSystem::EntryKind::kRegular) return out;
  std::unique_ptr<File> f;
  uint64_t size = 0;
  if (!fs->Open(path, OpenMode::kReadOnly, &f).ok() || !f->Size(&size).ok()) return out;
  if (size < kHeaderSize || size > MostJournalBytes(fs, DirName(path))) return out;
  std::string bytes(size, '\0');
  size_t got = 0;
  if (!f->Read(0, size, bytes.data(), &got).ok()) return out;
  bytes.resize(got);
  if (bytes.size() < kHeaderSize) return out;
  out.checked = bytes.compare(0, 8, kMagic, 8) == 0;
  if (!out.checked && bytes.compare(0, 8, kMagicV2, 8) != 0) return out;
  out.readable = true;
  out.state = bytes[8];
  const uint32_t tables = DecodeFixed32(bytes.data() + 12);
  // An older journal is read no further than its header's length; a
  // checked one as far as its checks hold.
  const uint64_t end =
      out.checked ? bytes.size()
                  : std::min<uint64_t>(bytes.size(), kHeaderSize + DecodeFixed64(bytes.data() + 24));
  size_t at = kHeaderSize;
  auto need = [&](uint64_t n) { return n <= end && at <= end - n; };
  auto u32 = [&](uint32_t* v) {
    if (!need(4)) return false;
    *v = DecodeFixed32(bytes.data() + at);
    at += 4;
    return true;
  };
  // A part from start to here is followed by its check.
  auto check = [&](size_t start) {
    if (!out.checked) return true;
    if (!need(kCheckSize)) return false;
    const bool ok = DecodeFixed64(bytes.data() + at) == Hash(bytes.data() + start, at - start);
    at += kCheckSize;
    return ok;
  };
  size_t start = at;
  uint32_t n = 0;
  if (!u32(&n) || n > 4096 || !need(n)) {
    out.broken = true;
    return out;
  }
  out.name = bytes.substr(at, n);
  at += n;
  if (!check(start)) out.name.clear();
  for (uint32_t i = 0; i < std::min<uint32_t>(tables, 16); ++i) {
    SalvagedTable t;
    JournalTable& jt = t.trusted;
    uint32_t images = 0;
    start = at;
    bool header = u32(&n) && n <= 64 && need(n);
    if (header) {
      jt.name = bytes.substr(at, n);
      at += n;
      header = u32(&jt.record_length) && u32(&jt.count_before) && u32(&images) && check(start) &&
               FindLayout(jt.name) != nullptr && jt.record_length >= 2;
    }
    if (!header) {
      out.broken = true;
      break;
    }
    bool cut = false;
    for (uint32_t k = 0; k < images; ++k) {
      start = at;
      uint32_t recno = 0;
      if (!u32(&recno) || !need(jt.record_length + (out.checked ? kCheckSize : 0))) {
        cut = true;
        break;
      }
      const size_t image = at;
      at += jt.record_length;
      if (check(start)) {
        if (recno < 1 || recno > jt.count_before) t.forged = true;
        jt.recnos.push_back(recno);
        jt.images.append(bytes.data() + image, jt.record_length);
      } else {
        t.damaged.push_back(recno);
      }
    }
    std::vector<uint32_t> sorted = jt.recnos;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) t.forged = true;
    out.tables.push_back(std::move(t));
    if (cut) {
      out.broken = true;
      break;
    }
  }
  // A table named twice cannot be trusted in either part.
  for (SalvagedTable& a : out.tables) {
    for (SalvagedTable& b : out.tables) {
      if (&a != &b && FindLayout(a.trusted.name) == FindLayout(b.trusted.name)) a.forged = true;
    }
  }
  return out;
}

// "3, 5-40" for record numbers, in order, each once.
std::string Ranges(std::vector<uint32_t> recnos) {
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  std::string out;
  for (size_t i = 0; i < recnos.size();) {
    size_t j = i;
    while (j + 1 < recnos.size() && recnos[j + 1] == recnos[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(recnos[i]);
    if (j > i) out += "-" + std::to_string(recnos[j]);
    i = j + 1;
  }
  return out;
}

std::string Records(const std::vector<uint32_t>& recnos) {
  return (recnos.size() > 1 ? "records " : "record ") + Ranges(recnos);
}

std::string TableFile(FileSystem* fs, const std::string& dir, const std::string& table) {
  return ResolvePath(fs, dir, FindLayout(table)->name + std::string(".dbf"));
}

// Without trusted images: the records that no longer hold what the journal
// says they held before the change, and the records past the count the
// change began with. Nothing is written.
std::string Differences(FileSystem* fs, const std::string& dir,
                        const std::vector<const SalvagedTable*>& tables, const std::string& change) {
  std::string out;
  for (const SalvagedTable* p : tables) {
    const SalvagedTable& st = *p;
    const JournalTable& t = st.trusted;
    const std::string path = TableFile(fs, dir, t.name);
    const std::string name = BaseName(path);
    std::unique_ptr<DbfTable> table;
    if (!DbfTable::Open(fs, path, /*writable=*/false, &table).ok() ||
        table->record_length() != t.record_length) {
      out += "\n" + name + ": cannot be compared with the journal.";
      continue;
    }
    std::vector<uint32_t> differ = st.damaged;
    std::string rec(t.record_length, '\0');
    for (size_t k = 0; k < t.recnos.size(); ++k) {
      const uint32_t r = t.recnos[k];
      if (r < 1 || r > table->record_count() || !table->Read(r, rec.data()).ok() ||
          rec.compare(0, rec.size(), t.images.data() + k * t.record_length, t.record_length) != 0) {
        differ.push_back(r);
      }
    }
    if (!differ.empty()) {
      out += "\n" + name + ": " + Records(differ) + " may be half-changed (the journal's copy of " +
             "what they held before the " + change + " differs from them, or is damaged).";
    }
    if (table->record_count() > t.count_before && t.count_before > 0) {
      const uint32_t first = t.count_before + 1, last = table->record_count();
      out += "\n" + name + (first == last ? ": record " + std::to_string(first) + " was"
                                          : ": records " + std::to_string(first) + "-" +
                                                std::to_string(last) + " were") +
             " added after the " + change + " began, and may be its work.";
    }
  }
  return out.empty() ? "\nNo record the journal names differs from what it held before the " +
                           change + "."
                     : out;
}

}  // namespace

bool JournalDamage(FileSystem* fs, const std::string& path, const Status& failure) {
  const FileSystem::EntryKind kind = fs->Kind(path);
  return failure.IsCorruption() ||
         (kind != FileSystem::EntryKind::kRegular && kind != FileSystem::EntryKind::kNone);
}

Status SetAsideDamagedJournal(DataStore& store, const Status& why, std::string* what) {
  FileSystem* fs = store.fs();
  const std::string path = JournalPath(store);
  const Salvaged j = Salvage(fs, path);
  const std::string change =
      j.name.empty() ? "bulk change" : QString::fromStdString(j.name).toLower().toStdString();
  const bool unfinished = j.readable && (j.state == kWriting || j.state == kUndoing);
  // A change that did not finish is rolled back from what can be trusted
  // before the journal leaves its name, so a crash meanwhile does it again.
  std::string rolled;
  std::vector<const SalvagedTable*> trusted, forged;
  std::vector<const SalvagedTable*> all;
  for (const SalvagedTable& t : j.tables) {
    (t.forged ? forged : trusted).push_back(&t);
    all.push_back(&t);
  }
  if (unfinished && j.checked && !trusted.empty()) {
    Contents c;
    c.name = QString::fromStdString(j.name);
    c.state = j.state;
    long put_back = 0;
    for (const SalvagedTable* t : trusted) {
      c.tables.push_back(t->trusted);
      put_back += static_cast<long>(t->trusted.recnos.size());
    }
    KPR_RETURN_IF_ERROR(PutBackOnly(store, c));
    rolled = std::string("\nIt held the ") + (j.state == kUndoing ? "undo of the " : "") + change +
             ", which did not finish: it was rolled back from the parts of the journal that are "
             "whole (" + std::to_string(put_back) + " records put back, the records it added "
             "marked deleted).";
    std::string left;
    for (const SalvagedTable* t : trusted) {
      if (t->damaged.empty()) continue;
      left += "\n" + BaseName(TableFile(fs, store.directory(), t->trusted.name)) +
              ": the journal's copy of " + Records(t->damaged) +
              " is damaged, so it was not put back: it may be half-changed.";
    }
    if (!forged.empty()) {
      left += "\nThe journal's parts for the tables below do not agree with themselves, so "
              "nothing of them was put back:" + Differences(fs, store.directory(), forged, change);
    }
    if (j.broken) {
      left += "\nThe journal breaks off after its part for " +
              BaseName(TableFile(fs, store.directory(), j.tables.back().trusted.name)) +
              ": records of the tables after it, if any, may be half-changed.";
    }
    rolled += left.empty() ? "\nEvery record it held was put back."
                           : left + "\nCheck these records against a backup or by hand.";
  }

  const std::string aside = DamagedAsideName(fs, path);
  if (aside.empty()) return why;
  KPR_RETURN_IF_ERROR(fs->Rename(path, aside));
  MoveGeneration();
  KPR_RETURN_IF_ERROR(fs->SyncDir(DirName(path)));
  std::string said = BaseName(path) + ", the journal of the last bulk change, is damaged (" +
                     why.message() + "). It was set aside as " + BaseName(aside);
  if (!rolled.empty()) {
    said += "." + rolled;
  } else if (j.readable && j.state == kFinished) {
    said += " and nothing was written from it.\nIt held the " + change +
            ", which had finished: the data files are as it left them, but it can no longer "
            "be undone.";
  } else if (j.readable && !j.tables.empty()) {
    said += " and nothing was written from it.\nIt held the " + change +
            ", which may not have finished, and it could not be rolled back." +
            Differences(fs, store.directory(), all, change) +
            "\nCheck these records against a backup or by hand.";
  } else {
    said += " and nothing was written from it.\nWhich records it held cannot be read from it: if "
            "a bulk change did not finish, check the records it changed against a backup.";
  }
  *what = said;
  return Status::OK();
}

}  // namespace journal
}  // namespace kpr
