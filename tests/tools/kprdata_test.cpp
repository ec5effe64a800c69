// The kprdata command, run as a separate process as the installer and the
// scripts run it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/file.h"
#include "text/program_name.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace kpr {
namespace {

// Filled by Kprdata; status is -1 when kprdata did not exit normally.
struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

std::string Binary() { return testing::BinaryDir() + "/tools/kprdata"; }

// Both streams are captured whole through files in a TempDir. No stdin is given, so kprdata
// inherits the test's.
Result Kprdata(const std::string& args) {
  testing::TempDir tmp;
  const std::string cmd = Binary() + " " + args + " >" + tmp.File("out") + " 2>" + tmp.File("err");
  Result r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = testing::ReadFileBytes(tmp.File("out"));
  r.err = testing::ReadFileBytes(tmp.File("err"));
  return r;
}

class KprdataTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // Only a path under dir_; nothing is made there until a kprdata command makes it.
  std::string Data(const std::string& sub = "data") const { return dir_.File(sub); }
};

TEST_F(KprdataTest, HelpPrintsTheUsageAndSucceeds) {
  for (const char* ask : {"--help", "-h", "help"}) {
    const Result r = Kprdata(ask);
    EXPECT_EQ(r.status, 0) << ask;
    EXPECT_NE(r.out.find("usage: kprdata create DIR"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // An empty command line prints the usage too, but exits 1.
  EXPECT_EQ(Kprdata("").status, 1);  // nothing asked: the usage, as a mistake
}

// The version answers without a display or data directory, as a package's
// smoke test runs it.
TEST_F(KprdataTest, VersionPrintsTheProgramsNameAndVersion) {
  // The output must be exactly one line built from kProgramName, and nothing may go to standard
  // error.
  const Result r = Kprdata("--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("kprdata (") + kProgramName + ")\n");
  EXPECT_EQ(r.err, "");
}

// "generate DIR N" makes N incomes and N expenses.
TEST_F(KprdataTest, GenerateTakesACount) {
  // A bare count after DIR stands for both --incomes and --expenses. With the same seed, a's INC5
  // must be as large as b's.
  ASSERT_EQ(Kprdata("generate " + Data("a") + " 40 --seed 2").status, 0);
  ASSERT_EQ(Kprdata("generate " + Data("b") + " --incomes 40 --expenses 40 --seed 2").status, 0);
  EXPECT_EQ(testing::ReadFileBytes(Data("a") + "/INC5.dbf").size(),
            testing::ReadFileBytes(Data("b") + "/INC5.dbf").size());
  // A bare count together with --incomes is refused, and the message says "not both".
  const Result both = Kprdata("generate " + Data("c") + " 40 --incomes 3");
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.err.find("not both"), std::string::npos) << both.err;
}

TEST_F(KprdataTest, CreateMakesSixEmptyTablesAndRefusesToOverwrite) {
  Result r = Kprdata("create " + Data());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Kprdata("check " + Data()).status, 0);
  // With no records, a dump is the heading alone: recno and deleted, then the table's fields.
  EXPECT_EQ(Kprdata("dump " + Data() + " INC5").out, "recno\tdeleted\tINCACC\tINCIMP\tINCDATE\tINCDESC\tINCAMT\tFOLNO\tARCHIVE\n");
  // KPR1 is not empty: it holds one settings record with FYMONTH 1, FYDAY 1 and FONTSIZE 0.
  EXPECT_EQ(Kprdata("dump " + Data() + " KPR1").out,
            "recno\tdeleted\tUNAME\tFYMONTH\tFYDAY\tFONTNAME\tFONTSIZE\n1\t\t\t1\t1\t\t0\n");

  const std::string before = testing::ReadFileBytes(Data() + "/KPR1.dbf");
  // generate gets its counts added so that it fails only because the directory exists, not for
  // want of options. KPR1 is compared afterwards to show that no refused command wrote it.
  for (const char* cmd : {"create ", "sample ", "generate "}) {
    r = Kprdata(cmd + Data() + (std::string(cmd) == "generate " ? " --incomes 1 --expenses 1" : ""));
    EXPECT_EQ(r.status, 1) << cmd;
    EXPECT_NE(r.err.find("exists already"), std::string::npos) << r.err;
  }
  EXPECT_EQ(testing::ReadFileBytes(Data() + "/KPR1.dbf"), before);
}

TEST_F(KprdataTest, SampleIsConsistentAndHasBothKindsOfRecords) {
  ASSERT_EQ(Kprdata("sample " + Data()).status, 0);
  EXPECT_EQ(Kprdata("check " + Data()).status, 0);
  const std::string inc = Kprdata("dump " + Data() + " INC5").out;
  // Some income record has a field that dumps as T.
  EXPECT_NE(inc.find("\tT\t"), std::string::npos);  // some imported or archived
  const std::string settings = Kprdata("dump " + Data() + " KPR1").out;
  EXPECT_NE(settings.find("Riverside Design & Print"), std::string::npos);
}

TEST_F(KprdataTest, GenerateIsDeterministicForASeed) {
  // Same options and same seed for a and b. --deleted 0.1 marks some records deleted and
  // --payments makes pmt.dbf.
  const std::string opts = " --incomes 300 --expenses 200 --accounts 5 --folders 3 --deleted 0.1 --seed 7 --payments 10";
  ASSERT_EQ(Kprdata("generate " + Data("a") + opts).status, 0);
  ASSERT_EQ(Kprdata("generate " + Data("b") + opts).status, 0);
  for (const char* table : {"INC5", "EXP5", "ACC", "ACCI", "FOLDER"}) {
    EXPECT_EQ(Kprdata("dump " + Data("a") + " " + table).out, Kprdata("dump " + Data("b") + " " + table).out)
        << table;
  }
  const std::string inc = Kprdata("dump " + Data("a") + " INC5").out;
  EXPECT_NE(inc.find("\t*\t"), std::string::npos) << "some records are marked deleted";
  // The tag is asked for in lower case as incdate. A dump through a tag lists no '*' record,
  // because a tag holds only live records.
  const std::string by_date = Kprdata("dump " + Data("a") + " INC5 --tag incdate").out;
  EXPECT_EQ(by_date.find("\t*\t"), std::string::npos) << "a tag holds only live records";
  EXPECT_TRUE(std::ifstream(Data("a") + "/pmt.dbf").good());
}

// Another program appends a record to INC5 behind its indexes' back.
void AppendBehindTheIndexes(const std::string& dir) {
  std::string dbf = testing::ReadFileBytes(dir + "/INC5.dbf");
  // The file must end in the 0x1A byte; inserting at size()-1 keeps that byte last.
  ASSERT_EQ(dbf.back(), '\x1A');
  // The record length is read low byte first from bytes 10–11, and the header length from bytes
  // 8–9.
  const size_t reclen = static_cast<unsigned char>(dbf[10]) | (static_cast<unsigned char>(dbf[11]) << 8);
  const size_t header = static_cast<unsigned char>(dbf[8]) | (static_cast<unsigned char>(dbf[9]) << 8);
  // A copy of the first record, which starts right after the header.
  std::string record = dbf.substr(header, reclen);
  dbf.insert(dbf.size() - 1, record);
  // The caller generates 500 incomes, so one more makes 501. 501 = 0x000001F5 is written low byte
  // first as F5 01 00 00 into bytes 4–7, and the indexes still list 500.
  const uint32_t count = 501;
  for (int i = 0; i < 4; ++i) dbf[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  testing::WriteFileBytes(dir + "/INC5.dbf", dbf);
}

// A plain check only looks; reindex, and check --repair as the program's
// start does, rebuild what is out of step.
TEST_F(KprdataTest, CheckReportsAnIndexOutOfStepAndReindexOrRepairMendsIt) {
  for (const char* mend : {"reindex", "repair"}) {
    SCOPED_TRACE(mend);
    const std::string data = Data(mend);
    ASSERT_EQ(Kprdata("generate " + data + " --incomes 500 --expenses 10 --seed 3").status, 0);
    AppendBehindTheIndexes(data);
    // The same two problems must be reported on the second run as well, which shows the plain
    // check mended nothing.
    for (int run = 0; run < 2; ++run) {
      Result r = Kprdata("check " + data);
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.out.find("INC5.cgp: stale stamp"), std::string::npos) << r.out;
      // Record 501 is live but has no key in IncDate.
      EXPECT_NE(r.out.find("IncDate.ntx: live record 501"), std::string::npos) << r.out;
    }
    // Either mend must leave books that pass a plain check.
    const Result r = std::string(mend) == "reindex" ? Kprdata("reindex " + data)
                                                    : Kprdata("check " + data + " --repair");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Kprdata("check " + data).status, 0);
  }
}

// A damaged journal or replacement list is no dead end: check names it,
// check --repair sets it aside (nothing else renamed or written), says
// so, and the books pass the check again.
TEST_F(KprdataTest, CheckRepairSetsADamagedJournalOrListAside) {
  struct Case {
    const char* file;
    const char* bytes;
    const char* check_says;
    const char* repair_says;
  };
  // An empty journal; a journal with some content but nothing readable after it; and a list asking
  // to replace INC5.dbf with KPR1.dbf. The list is set aside, never carried out, so INC5 must stay
  // byte for byte as it was. The -1 suffix is what the first set-aside file in a new directory
  // gets.
  const Case cases[] = {
      {"KPRUNDO.JNL", "", "damaged change journal", "set aside as KPRUNDO.JNL.damaged-1"},
      {"KPRUNDO.JNL", "KPRJNL2\nU and then nothing sensible at all, but long enough",
       "damaged change journal", "set aside as KPRUNDO.JNL.damaged-1"},
      {"KPRSWAP.LST", "KPR1.dbf/INC5.dbf\n", "a restore or upgrade that did not finish",
       "set aside as KPRSWAP.LST.damaged-1 and nothing was renamed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    testing::TempDir root;
    const std::string data = root.File("data");
    ASSERT_EQ(Kprdata("generate " + data + " --incomes 50 --expenses 50 --seed 4").status, 0);
    const std::string inc5 = testing::ReadFileBytes(data + "/INC5.dbf");
    testing::WriteFileBytes(data + "/" + c.file, c.bytes);
    Result r = Kprdata("check " + data);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(c.check_says), std::string::npos) << r.out;
    r = Kprdata("check " + data + " --repair");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.repair_says), std::string::npos) << r.out;
    // The repair may rename only the damaged file; INC5 is compared to prove it did not rewrite
    // the table.
    EXPECT_EQ(testing::ReadFileBytes(data + "/INC5.dbf"), inc5);
    EXPECT_EQ(Kprdata("check " + data).status, 0);
  }
}

TEST_F(KprdataTest, CheckReportsAnIndexFileReplacedBehindItsGroup) {
  ASSERT_EQ(Kprdata("generate " + Data("a") + " --incomes 50 --expenses 5 --seed 1").status, 0);
  // b has 60 incomes where a has 50, so b's IncAcc.ntx cannot describe a's INC5.
  ASSERT_EQ(Kprdata("generate " + Data("b") + " --incomes 60 --expenses 5 --seed 2").status, 0);
  // An index from another data directory copied over ours.
  testing::WriteFileBytes(Data("a") + "/IncAcc.ntx", testing::ReadFileBytes(Data("b") + "/IncAcc.ntx"));
  Result r = Kprdata("check " + Data("a"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("IncAcc.ntx: stale stamp"), std::string::npos) << r.out;
}

TEST_F(KprdataTest, PackRemovesDeletedRecordsAndKeepsTagsRight) {
  ASSERT_EQ(Kprdata("generate " + Data() + " --incomes 400 --expenses 400 --deleted 0.25 --seed 5").status, 0);
  // A tag lists only live records, so this dump is what must survive the pack, in the same order.
  const std::string live = Kprdata("dump " + Data() + " EXP5 --tag EDate").out;
  ASSERT_EQ(Kprdata("pack " + Data()).status, 0);
  EXPECT_EQ(Kprdata("dump " + Data() + " EXP5").out.find("\t*\t"), std::string::npos);
  EXPECT_EQ(Kprdata("check " + Data()).status, 0);
  // Same records in the same order; only the record numbers moved up.
  auto strip = [](const std::string& dump) {
    std::string out;
    size_t pos = 0;
    while (pos < dump.size()) {
      size_t end = dump.find('\n', pos);
      std::string line = dump.substr(pos, end - pos);
      out += line.substr(line.find('\t')) + "\n";
      pos = end + 1;
    }
    return out;
  };
  EXPECT_EQ(strip(Kprdata("dump " + Data() + " EXP5 --tag EDate").out), strip(live));
}

TEST_F(KprdataTest, FailuresNameWhatIsWrong) {
  struct Case {
    std::string args;
    std::string message;
  };
  // Every case is a mistake the command reports with status 1 and a message naming it.
  const std::array<Case, 5> cases = {{
      {"check " + Data("missing"), "are not all there"},
      {"frobnicate " + Data(), "unknown command"},
      {"generate " + Data() + " --incomes many", "--incomes needs a whole number"},
      {"generate " + Data() + " --colour blue", "unknown option --colour"},
      {"", "missing command"},
  }};
  for (const auto& c : cases) {
    Result r = Kprdata(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  ASSERT_EQ(Kprdata("create " + Data()).status, 0);
  // A table that does not exist is reported by its file name, NOSUCH.dbf.
  Result r = Kprdata("dump " + Data() + " NOSUCH");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NOSUCH.dbf"), std::string::npos) << r.err;
}

// The header's record count set behind the program's back.
void SetHeaderCount(const std::string& dbf_path, uint32_t count) {
  std::string dbf = testing::ReadFileBytes(dbf_path);
  // The four bytes 4–7 are written low byte first; the rest of the file is written back unchanged.
  for (int i = 0; i < 4; ++i) dbf[4 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  testing::WriteFileBytes(dbf_path, dbf);
}

// A header whose count or record length no longer describes its file: no
// command writes it, pack refuses naming the file and both counts, and the
// deliberate recount takes every record back.
TEST_F(KprdataTest, HeaderThatDisagreesWithItsFileIsNeverWrittenAndPackRefuses) {
  // --deleted 0.1 leaves deleted records in EXP5 (asserted below). The pack below then shows EXP5
  // is packed even while INC5 is refused.
  ASSERT_EQ(Kprdata("generate " + Data() + " --incomes 369 --expenses 20 --deleted 0.1 --seed 8").status, 0);
  const std::string inc5 = Data() + "/INC5.dbf";
  // The dump and the bytes of the good file, compared later against what recount gives back.
  const std::string dump = Kprdata("dump " + Data() + " INC5").out;
  const std::string good = testing::ReadFileBytes(inc5);
  ASSERT_NE(Kprdata("dump " + Data() + " EXP5").out.find("\t*\t"), std::string::npos);
  const struct {
    const char* what;
    uint64_t offset;
    std::string bytes;
    std::string says;
  } cases[] = {
      {"count lowered to 0", 4, std::string(4, '\0'),
       "INC5.dbf: the header counts 0 records but the file holds 369"},
      {"count lowered to 100", 4, std::string("\x64\0\0\0", 4),
       "INC5.dbf: the header counts 100 records but the file holds 369"},
      {"record length one too large", 10,
       std::string(1, static_cast<char>(good[10] + 1)) + good[11],
       "INC5.dbf: the header counts 369 records but the file holds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = good;
    damaged.replace(c.offset, c.bytes.size(), c.bytes);
    testing::WriteFileBytes(inc5, damaged);

    // A dump only warns: status 0, the warning on standard error, and the file unchanged.
    Result r = Kprdata("dump " + Data() + " INC5");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(testing::ReadFileBytes(inc5), damaged);

    // Pack refuses INC5 with status 1, names both counts and leaves the file's bytes as they were.
    r = Kprdata("pack " + Data());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("left as it is"), std::string::npos) << r.err;
    EXPECT_EQ(testing::ReadFileBytes(inc5), damaged);
    // The other tables are packed all the same, as the program packs them.
    EXPECT_EQ(Kprdata("dump " + Data() + " EXP5").out.find("\t*\t"), std::string::npos);
    // INC5 is still damaged, so the check still fails.
    EXPECT_EQ(Kprdata("check " + Data()).status, 1);
  }
  // The lowered count, mended on purpose: every record is back.
  testing::WriteFileBytes(inc5, good);
  // The count is set to 0 in the good file. recount must set it back to 369, and the file must
  // match the good bytes exactly, so only the count is written.
  SetHeaderCount(inc5, 0);
  Result r = Kprdata("recount " + Data() + " INC5");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("record count changed from 0 to 369"), std::string::npos) << r.out;
  EXPECT_EQ(testing::ReadFileBytes(inc5), good);
  EXPECT_EQ(Kprdata("dump " + Data() + " INC5").out, dump);
  // A recount cannot take in records of a wrong record length.
  std::string longer = good;
  // With the length one larger, record boundaries fall inside records, so a record's first byte is
  // no deletion mark and recount refuses.
  longer[10] = static_cast<char>(good[10] + 1);
  testing::WriteFileBytes(inc5, longer);
  r = Kprdata("recount " + Data() + " INC5");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("does not start with a deletion mark"), std::string::npos) << r.err;
  EXPECT_EQ(testing::ReadFileBytes(inc5), longer);
  // The good file is put back so that pack and check end clean.
  testing::WriteFileBytes(inc5, good);
  ASSERT_EQ(Kprdata("pack " + Data()).status, 0);
  EXPECT_EQ(Kprdata("check " + Data()).status, 0);
}

// Only the record an unfinished append leaves past the count is dropped by
// pack, and it is said.
TEST_F(KprdataTest, PackSaysItLeavesOutTheRecordOfAnUnfinishedAppend) {
  ASSERT_EQ(Kprdata("generate " + Data() + " --incomes 50 --expenses 5 --seed 4").status, 0);
  // 50 records against a count of 49 is taken as one unfinished append. In the test above, 100
  // against 369 was refused instead. Pack accepts it, drops the 50th record and says so.
  SetHeaderCount(Data() + "/INC5.dbf", 49);
  Result r = Kprdata("pack " + Data());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("INC5.dbf: the header counts 49 records but the file holds 50; using 49 "
                       "(the last one, left by an append that did not finish, is not counted)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Kprdata("check " + Data()).status, 0);
}

// Every writing command takes the directory lock the program holds for its
// run, and refuses while another holds it.
TEST_F(KprdataTest, WritingCommandsRefuseWhileTheDirectoryIsInUse) {
  ASSERT_EQ(Kprdata("generate " + Data() + " --incomes 30 --expenses 30 --seed 2").status, 0);
  const std::string before = testing::ReadFileBytes(Data() + "/INC5.dbf") +
                             testing::ReadFileBytes(Data() + "/EXP5.dbf");
  std::unique_ptr<FileLock> held;
  // This test process takes the lock itself and holds it until held.reset().
  ASSERT_TRUE(FileSystem::Default()->LockDirectory(Data(), &held).ok());
  // Each writing command must fail with status 1 and name the lock, and INC5 and EXP5 must stay
  // unchanged.
  for (const std::string& command :
       {"generate " + Data() + " --incomes 5 --expenses 5", "sample " + Data(), "create " + Data(),
        "pack " + Data(), "reindex " + Data(), "recount " + Data() + " INC5"}) {
    Result r = Kprdata(command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("the data directory is in use by another program"), std::string::npos)
        << command << ": " << r.err;
  }
  // Reading is no writing.
  EXPECT_EQ(Kprdata("check " + Data()).status, 0);
  EXPECT_EQ(testing::ReadFileBytes(Data() + "/INC5.dbf") + testing::ReadFileBytes(Data() + "/EXP5.dbf"),
            before);
  held.reset();
  // Once the lock is released, the same pack succeeds.
  EXPECT_EQ(Kprdata("pack " + Data()).status, 0);
}

TEST_F(KprdataTest, NamedPipeInPlaceOfATableFailsAtOnce) {
  ASSERT_EQ(Kprdata("create " + Data()).status, 0);
  std::remove((Data() + "/INC5.dbf").c_str());
  // A named pipe opened for reading blocks until a writer appears. A command that opened it
  // instead of refusing it would hang.
  ASSERT_EQ(::mkfifo((Data() + "/INC5.dbf").c_str(), 0644), 0);
  testing::TempDir tmp;
  for (const std::string& command : {"dump " + Data() + " INC5", "pack " + Data(), "check " + Data()}) {
    // timeout: a command that hangs on the pipe fails here instead of
    // stopping the test run.
    const int raw = std::system(("timeout 30 " + Binary() + " " + command + " >" + tmp.File("out") +
                                 " 2>" + tmp.File("err")).c_str());
    // A run stopped by timeout ends with a status other than 1, so a hang fails the test here.
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    EXPECT_EQ(status, 1) << command;
    // The message may go to either stream, so both are searched together.
    const std::string said = testing::ReadFileBytes(tmp.File("out")) + testing::ReadFileBytes(tmp.File("err"));
    EXPECT_NE(said.find("INC5.dbf: not a regular file (it is a named pipe)"), std::string::npos)
        << command << ": " << said;
  }
}

}  // namespace
}  // namespace kpr
