// A journal that cannot be trusted (damaged, cut short, forged, or no
// plain file at all) must not keep the books shut: it is set aside under a
// new name for inspection, nothing is written from it, and what can still
// be read of it tells which records the change left different from what
// they held before.
#include <QString>
#include <algorithm>
#include <memory>

#include "data/change_journal.h"
#include "data/data_store.h"
#include "data/installed_tables.h"
#include "data/journal_file.h"
#include "data/journal_salvage.h"
#include "engine/dbf_table.h"

namespace kpr {
namespace journal {
namespace {

// What can be read of a damaged journal, taken as far as its fields hold
// together and no further; none of it is trusted enough to be written back.
struct Salvaged {
  bool readable = false;  // the header was read
  char state = 0;
  std::string name;
  std::vector<JournalTable> tables;  // name, count_before, recnos, images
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
  if (bytes.size() < kHeaderSize || bytes.compare(0, 8, kMagic, 8) != 0) return out;
  out.readable = true;
  out.state = bytes[8];
  const uint32_t tables = DecodeFixed32(bytes.data() + 12);
  const uint64_t body_end = std::min<uint64_t>(bytes.size(), kHeaderSize + DecodeFixed64(bytes.data() + 24));
  size_t at = kHeaderSize;
  auto need = [&](uint64_t n) { return n <= body_end && at <= body_end - n; };
  auto u32 = [&](uint32_t* v) {
    if (!need(4)) return false;
    *v = DecodeFixed32(bytes.data() + at);
    at += 4;
    return true;
  };
  uint32_t n = 0;
  if (!u32(&n) || n > 4096 || !need(n)) return out;
  out.name = bytes.substr(at, n);
  at += n;
  for (uint32_t i = 0; i < tables && i < 16; ++i) {
    JournalTable t;
    uint32_t images = 0;
    if (!u32(&n) || n > 64 || !need(n)) break;
    t.name = bytes.substr(at, n);
    at += n;
    if (FindLayout(t.name) == nullptr || !u32(&t.record_length) || t.record_length < 2 ||
        !u32(&t.count_before) || !u32(&images)) {
      break;
    }
    for (uint32_t k = 0; k < images; ++k) {
      uint32_t recno = 0;
      if (!u32(&recno) || !need(t.record_length)) break;
      t.recnos.push_back(recno);
      t.images.append(bytes, at, t.record_length);
      at += t.record_length;
    }
    out.tables.push_back(std::move(t));
  }
  return out;
}

// "3, 5-40" for ascending record numbers.
std::string Ranges(const std::vector<uint32_t>& recnos) {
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

// For each table the journal names: the records that no longer hold what
// it says they held before the change, and the records past the count the
// change began with.
std::string Differences(FileSystem* fs, const std::string& dir, const Salvaged& j,
                        const std::string& change) {
  std::string out;
  for (const JournalTable& t : j.tables) {
    const std::string path = ResolvePath(fs, dir, FindLayout(t.name)->name + std::string(".dbf"));
    std::unique_ptr<DbfTable> table;
    if (!DbfTable::Open(fs, path, /*writable=*/false, &table).ok() ||
        table->record_length() != t.record_length) {
      out += "\n" + BaseName(path) + ": cannot be compared with the journal";
      continue;
    }
    std::vector<uint32_t> differ;
    std::string rec(t.record_length, '\0');
    for (size_t k = 0; k < t.recnos.size(); ++k) {
      const uint32_t r = t.recnos[k];
      if (r < 1 || r > table->record_count() || !table->Read(r, rec.data()).ok() ||
          rec.compare(0, rec.size(), t.images, k * t.record_length, t.record_length) != 0) {
        differ.push_back(r);
      }
    }
    std::sort(differ.begin(), differ.end());
    differ.erase(std::unique(differ.begin(), differ.end()), differ.end());
    const std::string name = BaseName(path);
    if (!differ.empty()) {
      out += "\n" + name + ": record" + (differ.size() > 1 ? "s " : " ") + Ranges(differ) +
             " no longer hold" + (differ.size() > 1 ? "" : "s") + " what the journal says " +
             (differ.size() > 1 ? "they" : "it") + " held before the " + change +
             ", and may be half-changed.";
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
  FileSystem* fs = store.engine().fs();
  const std::string path = JournalPath(store);
  const Salvaged j = Salvage(fs, path);
  std::string aside;
  for (int n = 1; n < 1000 && aside.empty(); ++n) {
    const std::string candidate = path + ".damaged-" + std::to_string(n);
    if (fs->Kind(candidate) == FileSystem::EntryKind::kNone) aside = candidate;
  }
  if (aside.empty()) return why;
  KPR_RETURN_IF_ERROR(fs->Rename(path, aside));
  MoveGeneration();
  KPR_RETURN_IF_ERROR(fs->SyncDir(DirName(path)));
  const std::string change = j.name.empty() ? "bulk change" : QString::fromStdString(j.name).toLower().toStdString();
  std::string said = BaseName(path) + ", the journal of the last bulk change, is damaged (" +
                     why.message() + "). It was set aside as " + BaseName(aside) +
                     " and nothing was written from it.";
  if (j.readable && j.state == kFinished) {
    said += "\nIt held the " + change + ", which had finished: the data files are as it left "
            "them, but it can no longer be undone.";
  } else if (j.readable && !j.tables.empty()) {
    said += std::string("\nIt held the ") +
            (j.state == kUndoing ? "undo of the " + change + ", which" : change + ", which") +
            " did not finish, so it could not be rolled back." +
            Differences(fs, store.directory(), j, change) +
            "\nCheck these records against a backup or by hand.";
  } else {
    said += "\nWhich records it held cannot be read from it: if a bulk change did not finish, "
            "check the records it changed against a backup.";
  }
  *what = said;
  return Status::OK();
}

}  // namespace journal
}  // namespace kpr
