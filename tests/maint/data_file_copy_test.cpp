#include "maint/data_file_copy.h"

#include <gtest/gtest.h>

#include "tests/maint/maint_fixture.h"
#include "tests/support/table_helpers.h"

namespace kpr {
namespace {

using testing::MaintFixture;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

class DataFileCopyTest : public MaintFixture {
 protected:
  bool Backup(const std::string& dest, MediaHooks hooks = {}) {
    return BackupDataFiles(*fstore_, QString::fromStdString(dest), hooks);
  }
  // Confirmed, as kprdata's restore is; the question has a test of its own.
  bool Restore(const std::string& src, MediaHooks hooks = {}) {
    return RestoreDataFiles(*fstore_, QString::fromStdString(src), hooks, /*confirmed=*/true);
  }
  // The .bak files of a directory, by table; absent tables left out.
  static std::map<std::string, std::string> Baks(const std::string& dir) {
    std::map<std::string, std::string> out;
    std::vector<const char*> tables = CopiedTables();
    tables.insert(tables.end(), StatementTableNames().begin(), StatementTableNames().end());
    for (const char* t : tables) {
      const std::string p = dir + "/" + t + ".bak";
      if (FileSystem::Default()->Exists(p)) out[t] = ReadFileBytes(p);
    }
    return out;
  }
  bool Shown(const QString& part) const {
    for (const QString& t : ui_.texts()) {
      if (t.contains(part)) return true;
    }
    return false;
  }
  // Writes bytes over a record of a table file at offset within it.
  static void PokeIncome(const std::string& path, int recno, size_t offset, const std::string& bytes) {
    std::string b = ReadFileBytes(path);
    const size_t header = static_cast<unsigned char>(b[8]) | static_cast<unsigned char>(b[9]) << 8;
    const size_t length = static_cast<unsigned char>(b[10]) | static_cast<unsigned char>(b[11]) << 8;
    b.replace(header + (recno - 1) * length + offset, bytes.size(), bytes);
    WriteFileBytes(path, b);
  }
  TempDir media_a_, media_b_;
};

TEST_F(DataFileCopyTest, BackupThenRestoreGivesByteIdenticalTables) {
  const auto before = Tables();
  ASSERT_TRUE(Backup(media_a_.path()));
  EXPECT_EQ(Baks(media_a_.path()), before);
  const std::vector<QString> progress = {"show:Copying Data Files", "10", "30", "40", "50", "90",
                                         "100", "hide"};
  EXPECT_EQ(ui_.progress(), progress);
  EXPECT_EQ(ui_.texts(), std::vector<QString>{"Backup complete.\nACC.bak, ACCI.bak, FOLDER.bak, "
                                              "EXP5.bak, INC5.bak written to " +
                                              QString::fromStdString(media_a_.path()) + "."});

  AddIncome(25, "after the backup");
  ASSERT_EQ(LiveIncomes(), 21);
  ASSERT_TRUE(Restore(media_a_.path()));
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(LiveIncomes(), 20);  // the indexes were rebuilt for the restored table
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
  EXPECT_TRUE(Leftovers(media_a_.path()).empty());
  EXPECT_FALSE(ui_.progress_visible());
}

// The statement import's tables go with the five and come back with them,
// byte for byte; the restore is taken back from where it kept them.
TEST_F(DataFileCopyTest, StatementTablesGoWithTheBackupAndComeBack) {
  WriteStatementTables();
  const auto backed_up = Tables();
  ASSERT_EQ(backed_up.size(), 8u);
  ASSERT_TRUE(Backup(media_a_.path()));
  EXPECT_EQ(Baks(media_a_.path()), backed_up);
  EXPECT_EQ(ui_.texts().back(), "Backup complete.\nACC.bak, ACCI.bak, FOLDER.bak, EXP5.bak, INC5.bak, "
                                "STMRULE.bak, STMIDS.bak, STMPROF.bak written to " +
                                    QString::fromStdString(media_a_.path()) + ".");

  WriteStatementTables(3);
  AddIncome(25, "after the backup");
  const auto changed = Tables();
  ui_.Clear();
  ASSERT_TRUE(Restore(media_a_.path()));
  EXPECT_EQ(Tables(), backed_up);
  EXPECT_TRUE(ui_.texts().back().startsWith("Restored ACC.dbf, ACCI.dbf, FOLDER.dbf, EXP5.dbf, "
                                            "INC5.dbf, STMRULE.dbf, STMIDS.dbf, STMPROF.dbf from "));
  EXPECT_TRUE(Leftovers(dir_.path()).empty());
  ASSERT_TRUE(Restore(dir_.File("before-restore")));
  EXPECT_EQ(Tables(), changed);
}

// A backup made before the statement tables existed: the five come back,
// the rules and bank layouts stay, and the ids of the lines imported are
// cleared (they named records the restore took away). The question and
// the end say so; the tables kept before the restore take it back.
TEST_F(DataFileCopyTest, ABackupWithoutStatementTablesClearsTheIdsOnly) {
  const auto backed_up = Tables();
  ASSERT_TRUE(Backup(media_a_.path()));
  WriteStatementTables();
  AddIncome(25, "after the backup");
  const auto before = Tables();
  ui_.Clear();
  ui_.Answer(true);
  ASSERT_TRUE(RestoreDataFiles(*fstore_, QString::fromStdString(media_a_.path()), {}));
  ASSERT_EQ(ui_.texts().size(), 2u);
  const QString cleared = "STMIDS: not in the backup; the ids of the bank statement lines imported are cleared";
  EXPECT_TRUE(ui_.texts()[0].contains("\n" + cleared + "\n")) << ui_.texts()[0].toStdString();
  EXPECT_TRUE(ui_.texts()[1].contains("INC5.dbf from " + QString::fromStdString(media_a_.path()) + ".\n" +
                                      cleared + "."))
      << ui_.texts()[1].toStdString();
  const auto after = Tables();
  for (const char* t : CopiedTables()) EXPECT_EQ(after.at(t), backed_up.at(t)) << t;
  EXPECT_EQ(after.at("STMRULE"), before.at("STMRULE"));
  EXPECT_EQ(after.at("STMPROF"), before.at("STMPROF"));
  std::unique_ptr<DbfTable> ids;
  ASSERT_TRUE(DbfTable::Open(FileSystem::Default(), dir_.File("STMIDS.dbf"), false, &ids).ok());
  EXPECT_EQ(ids->record_count(), 0u);
  ids.reset();
  EXPECT_TRUE(Leftovers(dir_.path()).empty());

  ASSERT_TRUE(Restore(dir_.File("before-restore")));
  EXPECT_EQ(Tables(), before);
}

// A statement table gone from the books takes its .bak out of the next
// backup in the same place (and out of the tables kept before a restore),
// so no restore brings back an older one beside newer records.
TEST_F(DataFileCopyTest, AStaleStatementBackupLeavesWithTheNextBackup) {
  WriteStatementTables();
  ASSERT_TRUE(Backup(media_a_.path()));
  ASSERT_TRUE(Restore(media_a_.path()));  // keeps all eight in before-restore
  ASSERT_EQ(Baks(dir_.File("before-restore")).size(), 8u);
  std::remove(dir_.File("STMIDS.dbf").c_str());
  std::remove(dir_.File("STMRULE.dbf").c_str());
  ASSERT_TRUE(Backup(media_a_.path()));
  auto baks = Baks(media_a_.path());
  EXPECT_EQ(baks.count("STMIDS"), 0u);
  EXPECT_EQ(baks.count("STMRULE"), 0u);
  EXPECT_EQ(baks.count("STMPROF"), 1u);
  ASSERT_TRUE(Restore(media_a_.path()));
  baks = Baks(dir_.File("before-restore"));
  EXPECT_EQ(baks.count("STMIDS"), 0u);
  EXPECT_EQ(baks.count("STMRULE"), 0u);
  EXPECT_FALSE(FileSystem::Default()->Exists(dir_.File("STMIDS.dbf")));
}

// Older backups joined the directory and the table without a separator.
TEST_F(DataFileCopyTest, RestoreFindsTheJoinedNamesOfOlderBackups) {
  const auto before = Tables();
  for (const auto& [t, bytes] : before) WriteFileBytes(media_a_.File("SAVE" + t + ".bak"), bytes);
  AddIncome(25, "after the backup");
  EXPECT_EQ(FindBackupFile(FileSystem::Default(), media_a_.File("SAVE"), "ACC"),
            media_a_.File("SAVEACC.bak"));
  ASSERT_TRUE(Restore(media_a_.File("SAVE")));
  EXPECT_EQ(Tables(), before);
}

// The medium fills while EXP5 is written: it goes whole onto a second one,
// and INC5 after it; a stale INC5.bak leaves the first medium. A restore
// then asks for the second medium when EXP5.bak is not on the first.
TEST_F(DataFileCopyTest, BackupSpansTwoMediaAndRestoresFromThem) {
  const auto before = Tables();
  WriteFileBytes(media_a_.File("INC5.bak"), "an older backup");
  const int64_t room = static_cast<int64_t>(before.at("ACC").size() + before.at("ACCI").size() +
                                            before.at("FOLDER").size() + before.at("EXP5").size() / 2);
  faulty_.set_write_budget(room);
  MediaHooks hooks;
  int chosen = 0;
  hooks.choose_directory = [&](const QString& start) {
    EXPECT_EQ(start.toStdString(), media_a_.path());
    ++chosen;
    faulty_.set_write_budget(-1);
    return QString::fromStdString(media_b_.path());
  };
  ui_.Answer(true);
  ASSERT_TRUE(Backup(media_a_.path(), hooks));
  EXPECT_EQ(chosen, 1);
  ASSERT_EQ(ui_.texts().size(), 2u);
  EXPECT_EQ(ui_.texts()[0], "Disk Full. Insert another removable medium.\nEXP5.bak");
  EXPECT_EQ(ui_.texts()[1], "Backup complete.\nACC.bak, ACCI.bak, FOLDER.bak written to " +
                                QString::fromStdString(media_a_.path()) +
                                ".\nEXP5.bak, INC5.bak written to " +
                                QString::fromStdString(media_b_.path()) + ".");
  const std::map<std::string, std::string> on_a = {
      {"ACC", before.at("ACC")}, {"ACCI", before.at("ACCI")}, {"FOLDER", before.at("FOLDER")}};
  const std::map<std::string, std::string> on_b = {{"EXP5", before.at("EXP5")},
                                                   {"INC5", before.at("INC5")}};
  EXPECT_EQ(Baks(media_a_.path()), on_a);
  EXPECT_EQ(Baks(media_b_.path()), on_b);
  EXPECT_TRUE(Leftovers(media_a_.path()).empty());

  AddIncome(25, "after the backup");
  ui_.Clear();
  hooks.removable = [](const QString&) { return true; };
  hooks.choose_directory = [&](const QString&) { return QString::fromStdString(media_b_.path()); };
  ui_.Answer(true);
  ASSERT_TRUE(Restore(media_a_.path(), hooks));
  ASSERT_EQ(ui_.texts().size(), 2u);
  EXPECT_EQ(ui_.texts()[0], "Insert another removable medium containing EXP5.bak");
  EXPECT_TRUE(ui_.texts()[1].startsWith("Restored ACC.dbf, ACCI.dbf, FOLDER.dbf, EXP5.dbf, INC5.dbf from " +
                                        QString::fromStdString(media_b_.path())));
  EXPECT_EQ(Tables(), before);
}

// A full medium with Cancel, a write-protected one with Cancel, and a full
// one whose replacement is not chosen: the backup already there stays whole
// and no partial file is left.
TEST_F(DataFileCopyTest, FailedBackupKeepsTheBackupAlreadyThere) {
  struct Case {
    const char* name;
    int64_t budget;
    bool read_only;
    bool answer;
    const char* asked;
  };
  const Case cases[] = {
      {"full, cancelled", 3000, false, false, "Disk Full. Insert another removable medium.\nEXP5.bak"},
      {"full, no other medium", 3000, false, true, "Disk Full."},
      {"write protected", -1, true, false, "Disk is Write Protected"},
  };
  ASSERT_TRUE(Backup(media_a_.path()));
  const auto good = Baks(media_a_.path());
  AddIncome(25, "after the first backup");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui_.Clear();
    faulty_.set_write_budget(c.budget);
    faulty_.set_read_only(c.read_only);
    ui_.Answer(c.answer);
    EXPECT_FALSE(Backup(media_a_.path()));
    faulty_.set_write_budget(-1);
    faulty_.set_read_only(false);
    EXPECT_TRUE(Shown(c.asked));
    EXPECT_TRUE(Shown("Backup Failed . . Check that disk is not write protected"));
    EXPECT_TRUE(Shown("No table was saved"));
    EXPECT_EQ(Baks(media_a_.path()), good);
    EXPECT_TRUE(Leftovers(media_a_.path()).empty());
    EXPECT_FALSE(ui_.progress_visible());
  }
}

// Before anything is replaced the restore says what replaces what and
// asks; No changes nothing. Yes keeps the tables it replaces, and a
// restore from where they are kept takes the restore back.
TEST_F(DataFileCopyTest, RestoreAsksAndKeepsWhatItReplaces) {
  const auto backed_up = Tables();
  ASSERT_TRUE(Backup(media_a_.path()));
  AddIncome(25, "after the backup");
  const auto before = Tables();
  ui_.Clear();
  ui_.Answer(false);
  EXPECT_FALSE(RestoreDataFiles(*fstore_, QString::fromStdString(media_a_.path()), {}));
  ASSERT_EQ(ui_.texts().size(), 1u);
  const QString question = ui_.texts()[0];
  EXPECT_TRUE(question.startsWith("Replace the data files with the backup in " +
                                  QString::fromStdString(media_a_.path()) + ", made "))
      << question.toStdString();
  EXPECT_TRUE(question.contains("\nINC5: 20 records in the backup, 21 records now")) << question.toStdString();
  EXPECT_TRUE(question.contains("\nEXP5: 60 records in the backup, 60 records now"));
  EXPECT_TRUE(question.contains("kept in " + QString::fromStdString(dir_.File("before-restore"))));
  EXPECT_EQ(Tables(), before);
  EXPECT_TRUE(Leftovers(dir_.path()).empty());

  ui_.Clear();
  ui_.Answer(true);
  ASSERT_TRUE(RestoreDataFiles(*fstore_, QString::fromStdString(media_a_.path()), {}));
  EXPECT_EQ(Tables(), backed_up);
  EXPECT_EQ(LiveIncomes(), 20);
  // Taken back from where the replaced tables were kept.
  ui_.Clear();
  ASSERT_TRUE(Restore(dir_.File("before-restore")));
  EXPECT_EQ(Tables(), before);
  EXPECT_EQ(LiveIncomes(), 21);
}

// A directory with no backup at all says so, not that the disk is full.
TEST_F(DataFileCopyTest, RestoreFromADirectoryWithoutABackupSaysSo) {
  const auto before = Tables();
  ASSERT_FALSE(Restore(media_b_.path()));
  ASSERT_EQ(ui_.texts().size(), 2u);
  EXPECT_TRUE(ui_.texts()[0].startsWith("Unable to find "));
  EXPECT_EQ(ui_.texts()[1], "Restore Failed . . There is no backup in " +
                                QString::fromStdString(media_b_.path()) +
                                " (no ACC.bak, ACCI.bak, FOLDER.bak, EXP5.bak or INC5.bak).\nThe "
                                "data files were not changed.");
  EXPECT_EQ(Tables(), before);
}

// A read of a table that ends early makes no short .bak: the backup
// fails naming the table and the backup already there stays.
TEST_F(DataFileCopyTest, ABackupWhoseReadEndsEarlyFails) {
  ASSERT_TRUE(Backup(media_a_.path()));
  const auto good = Baks(media_a_.path());
  AddIncome(25, "after the first backup");
  for (uint64_t at : {uint64_t{0}, uint64_t{700}}) {
    SCOPED_TRACE(at);
    ui_.Clear();
    faulty_.set_short_read("INC5.dbf", at);
    EXPECT_FALSE(Backup(media_a_.path()));
    faulty_.set_short_read("", 0);
    EXPECT_TRUE(Shown("INC5.dbf: only " + QString::number(at) + " of its"));
    EXPECT_TRUE(Shown("Backup Failed . . Check that disk is not write protected"));
    EXPECT_EQ(Baks(media_a_.path()), good);
    EXPECT_TRUE(Leftovers(media_a_.path()).empty());
  }
}

// Every way a restore can fail leaves the tables as they were, with no
// temporary file left beside them.
TEST_F(DataFileCopyTest, FailedRestoreLeavesTheBooksWhole) {
  WriteStatementTables();
  ASSERT_TRUE(Backup(media_a_.path()));
  AddIncome(25, "after the backup");
  const auto before = Tables();
  const std::string a = media_a_.path();
  struct Case {
    std::string name;
    std::function<void()> fault;
    const char* said;
  };
  std::vector<Case> cases = {
      {"a .bak missing", [&] { std::remove((a + "/INC5.bak").c_str()); }, "Unable to find "},
      {"a .bak cut short",
       [&] {
         const std::string b = ReadFileBytes(a + "/EXP5.bak");
         WriteFileBytes(a + "/EXP5.bak", b.substr(0, b.size() - 150));
       },
       "EXP5.bak"},
      {"a .bak of another table",
       [&] { WriteFileBytes(a + "/ACC.bak", ReadFileBytes(a + "/FOLDER.bak")); }, "no field AccNo"},
      {"not a table", [&] { WriteFileBytes(a + "/ACCI.bak", "hello"); }, "ACCI.bak"},
      // Reads that end early, as a failing medium gives them: the copy
      // must not take the bytes read so far for the whole file.
      {"a read of INC5.bak ends early", [&] { faulty_.set_short_read("INC5.bak", 1024); },
       "INC5.bak: file ends early"},
      {"the first read of INC5.bak ends at once", [&] { faulty_.set_short_read("INC5.bak", 0); },
       "INC5.bak"},
      {"a .bak of another layout",
       [&] {
         // IncDesc one narrower, IncAmt one wider: the record length holds.
         std::string b = ReadFileBytes(a + "/INC5.bak");
         b[32 + 32 * 3 + 16] = 29;
         b[32 + 32 * 4 + 16] = 13;
         WriteFileBytes(a + "/INC5.bak", b);
       },
       "field IncDesc is C 29 where INC5.dbf has C 30"},
      {"a record length past the fields",
       [&] {
         std::string b = ReadFileBytes(a + "/FOLDER.bak");
         b[10] = static_cast<char>(b[10] + 1);
         WriteFileBytes(a + "/FOLDER.bak", b);
       },
       "FOLDER.bak"},
      {"an amount that is no number", [&] { PokeIncome(a + "/INC5.bak", 2, 44, "    abc     "); },
       "INC5.bak record 2: field IncAmt: '    abc     ' is not a number"},
      {"a date that is no date", [&] { PokeIncome(a + "/INC5.bak", 3, 6, "20261345"); },
       "INC5.bak record 3: field IncDate: '20261345' is not a date"},
      {"a record with no deletion mark", [&] { PokeIncome(a + "/INC5.bak", 4, 0, "X"); },
       "INC5.bak record 4: no deletion mark"},
      {"an ids .bak that is no table", [&] { WriteFileBytes(a + "/STMIDS.bak", "hello"); },
       "STMIDS.bak"},
      {"a rule whose amount is no number",
       [&] {
         testing::WriteRows(a + "/STMRULE.bak", FindLayout(kImportRuleTable)->fields,
                            {{"1", "Rent", "C", "X", "abc", "", "E", "5", "0", ""}});
       },
       "STMRULE.bak record 1: field AmtMin"},
      {"disk full", [&] { faulty_.set_write_budget(5000); }, "Restore Failed"},
      {"read-only", [&] { faulty_.set_read_only(true); }, "Restore Failed"},
  };
  for (int k = 0; k < 34; ++k) {
    cases.push_back({"rename " + std::to_string(k) + " fails", [this, k] { faulty_.fail_rename_after(k); },
                     "rename failed"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    testing::CopyDirFiles(a, copy.path());
    ui_.Clear();
    c.fault();
    try {
      EXPECT_FALSE(Restore(a));
    } catch (const testing::ProgramExit& e) {
      ADD_FAILURE() << e.message;
    }
    faulty_.set_write_budget(-1);
    faulty_.set_read_only(false);
    faulty_.fail_rename_after(-1);
    faulty_.set_short_read("", 0);
    EXPECT_TRUE(Shown(c.said)) << (ui_.texts().empty() ? "" : ui_.texts().back().toStdString());
    EXPECT_TRUE(Shown("Restore Failed . . Check that your disk is not full."));
    EXPECT_TRUE(Shown("The data files were not changed."));
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(Leftovers(dir_.path()).empty());
    EXPECT_EQ(LiveIncomes(), 21);
    testing::CopyDirFiles(copy.path(), a);
  }
}

}  // namespace
}  // namespace kpr
