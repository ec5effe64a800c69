// Engine settings and errors: exclusive access, the missing-tag error, the
// error code that reads and resets, and the program's fatal end.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/table_helpers.h"
#include "tests/support/temp_dir.h"

namespace kpr::testing {
namespace {

struct Exited {
  std::string message;
  size_t open_tables;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MakeTable(dir_.File("Ledger.dbf"), {Field("NAME", 'C', 8)}).ok());
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, "ledger");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->CreateIndex("Ledger", {LiveTag("ByName", "NAME")}, false).ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->SetText(0, "first").ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->SetText(0, "deleted").ok());
    ASSERT_TRUE(t->Delete().ok());
  }

  TempDir dir_;
};

TEST_F(EngineTest, TablesOpenByNameWithoutRegardToCaseOrExtension) {
  for (const char* name : {"Ledger", "LEDGER", "ledger.dbf", "LEDGER.DBF"}) {
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->file_name(), "Ledger.dbf");
    EXPECT_NE(t->FindTag("BYNAME"), nullptr) << name;
  }
  Engine engine(dir_.path());
  Table* t = nullptr;
  EXPECT_TRUE(engine.Open(dir_.File("Ledger.dbf"), &t).ok());
}

TEST_F(EngineTest, AutoOpenOffLeavesTheTagsClosed) {
  Engine engine(dir_.path());
  engine.set_auto_open(false);
  Table* t = OpenTable(engine, "Ledger");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->tags().empty());
}

// The data store looks tags up one at a time and re-creates the group file
// when one is missing; the tags it found before must stay usable.
TEST_F(EngineTest, TagFoundBeforeTheGroupIsCreatedAgainStaysUsable) {
  Engine engine(dir_.path());
  Table* t = OpenTable(engine, "Ledger");
  ASSERT_NE(t, nullptr);
  Tag* by_name = t->FindTag("ByName");
  ASSERT_NE(by_name, nullptr);
  ASSERT_TRUE(t->CreateIndex("Ledger", {LiveTag("ByName", "NAME"), LiveTag("Other", "NAME")},
                             /*overwrite=*/true)
                  .ok());
  EXPECT_EQ(t->FindTag("byname"), by_name);
  EXPECT_EQ(Walk(t, by_name), (std::vector<uint32_t>{1}));
}

// Tags that could not be kept as asked are refused, and the tags open
// before stay as they were: two tags on one index file (each would trust
// the keys of the other), and a key whose length does not fit the index
// header's 16 bits (kept, it would be cut to a length that does).
TEST_F(EngineTest, CreateIndexRefusesTagsItCouldNotKeep) {
  ASSERT_TRUE(MakeTable(dir_.File("Wide.dbf"), {Field("A", 'C', 32800), Field("NAME", 'C', 8)})
                  .ok());
  TagDef same_file = LiveTag("Same", "NAME");
  same_file.file = "BYNAME.NTX";
  const struct {
    const char* what;
    const char* table;
    std::vector<TagDef> defs;
    const char* fault;
  } cases[] = {
      {"two tags on one index file", "Ledger", {LiveTag("ByName", "NAME"), same_file},
       "the index file of tags ByName and Same"},
      {"key of 65600 bytes", "Wide", {LiveTag("Wide", "A+A")}, "does not fit an index page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine engine(dir_.path());
    Table* t = OpenTable(engine, c.table);
    ASSERT_NE(t, nullptr);
    const size_t tags_before = t->tags().size();
    const Status s = t->CreateIndex(c.table, c.defs, /*overwrite=*/true);
    EXPECT_TRUE(s.IsInvalidArgument()) << s.ToString();
    EXPECT_NE(s.message().find(c.fault), std::string::npos) << s.message();
    EXPECT_EQ(t->tags().size(), tags_before);
  }
  Engine engine(dir_.path());
  Table* t = OpenTable(engine, "Ledger");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Walk(t, t->FindTag("ByName")), (std::vector<uint32_t>{1}));
}

TEST_F(EngineTest, ExclusiveAccessKeepsEveryOtherOpenOut) {
  const struct {
    const char* what;
    int first_mode, second_mode;
    bool same_engine;
    bool second_opens;
  } cases[] = {
      {"exclusive, then shared in another engine", 1, 0, false, false},
      {"exclusive, then exclusive in another engine", 1, 1, false, false},
      {"shared, then exclusive in another engine", 0, 1, false, false},
      {"exclusive, then again in the same engine", 1, 1, true, false},
      {"shared twice", 0, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Engine first(dir_.path()), other(dir_.path());
    Engine& second = c.same_engine ? first : other;
    first.set_access_mode(c.first_mode);
    ASSERT_NE(OpenTable(first, "Ledger"), nullptr);
    second.set_access_mode(c.second_mode);
    Table* t = nullptr;
    const Status opened = second.Open("Ledger", &t);
    EXPECT_EQ(t != nullptr, c.second_opens);
    EXPECT_EQ(opened.ok(), c.second_opens);
    if (c.second_opens) continue;
    EXPECT_TRUE(opened.IsBusy()) << opened.message();
    EXPECT_NE(opened.message().find("Ledger.dbf"), std::string::npos) << opened.message();
  }
  // Once the holder closes, the table opens again.
  Engine first(dir_.path()), second(dir_.path());
  first.set_access_mode(1);
  second.set_access_mode(1);
  Table* t = OpenTable(first, "Ledger");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(first.Close(t).ok());
  EXPECT_NE(OpenTable(second, "Ledger"), nullptr);
}

TEST_F(EngineTest, ExclusiveLockStaysWithTheTableThroughPack) {
  Engine holder(dir_.path()), other(dir_.path());
  holder.set_access_mode(1);
  Table* t = OpenTable(holder, "Ledger");
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->Pack().ok());  // a new file is swapped in
  Table* again = nullptr;
  const Status opened = other.Open("Ledger", &again);
  EXPECT_EQ(again, nullptr);
  EXPECT_TRUE(opened.IsBusy()) << opened.message();
}

TEST_F(EngineTest, MissingTagNameIsAnErrorUnlessSwitchedOff) {
  Engine engine(dir_.path());
  Table* t = OpenTable(engine, "Ledger");
  ASSERT_NE(t, nullptr);
  Tag* tag = nullptr;
  EXPECT_TRUE(engine.FindTag(t, "byname", &tag).ok());
  EXPECT_NE(tag, nullptr);

  Status found = engine.FindTag(t, "NoSuchTag", &tag);
  EXPECT_EQ(tag, nullptr);
  EXPECT_TRUE(found.IsNotFound());
  EXPECT_NE(found.message().find("NoSuchTag"), std::string::npos);
  EXPECT_NE(found.message().find("Ledger.dbf"), std::string::npos);

  engine.set_missing_tag_error(false);
  found = engine.FindTag(t, "NoSuchTag", &tag);
  EXPECT_EQ(tag, nullptr);
  EXPECT_TRUE(found.ok());
}

// A failed open says so, naming the file, and leaves nothing behind: the
// next open does not inherit it.
TEST_F(EngineTest, FailedOpenNamesTheFileAndLeavesNothingBehind) {
  Engine engine(dir_.path());
  Table* t = nullptr;
  const Status missing = engine.Open("NoSuchTable", &t);
  EXPECT_EQ(t, nullptr);
  EXPECT_FALSE(missing.ok());
  EXPECT_NE(missing.message().find("NoSuchTable.dbf"), std::string::npos) << missing.message();
  EXPECT_TRUE(engine.tables().empty());
  EXPECT_TRUE(engine.Open("Ledger", &t).ok());
  EXPECT_NE(t, nullptr);
  EXPECT_EQ(engine.tables().size(), 1u);
}

TEST_F(EngineTest, ExitClosesTheTablesThenCallsTheHandler) {
  Engine engine(dir_.path());
  std::vector<Exited> exits;
  engine.set_exit_handler([&](const std::string& message) {
    exits.push_back({message, engine.tables().size()});
    throw Exited{message, engine.tables().size()};
  });
  Table* t = OpenTable(engine, "Ledger");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Go(1), Table::kOnRecord);
  ASSERT_TRUE(t->SetText(0, "changed").ok());  // not written yet

  Table* missing = nullptr;
  const Status opened = engine.Open("Missing", &missing);
  EXPECT_TRUE(exits.empty());  // a failure alone ends nothing
  EXPECT_THROW(engine.Exit(opened.message()), Exited);
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].open_tables, 0u);  // closed before the handler ran
  EXPECT_NE(exits[0].message.find("Missing.dbf"), std::string::npos) << exits[0].message;

  Engine reader(dir_.path());
  Table* r = OpenTable(reader, "Ledger");
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->Go(1), Table::kOnRecord);
  EXPECT_EQ(r->Text(0), "changed ");  // the pending change was written on the way out
  EXPECT_TRUE(reader.notes().empty()) << reader.notes().front();  // closed cleanly
}

}  // namespace
}  // namespace kpr::testing
