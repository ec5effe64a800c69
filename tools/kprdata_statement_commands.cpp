/*
 * Carries out kprdata's import-statement and rules commands. ImportStatementCommand settles the
 * statement's format, either given or detected from the file. For CSV, CsvLayoutFor takes a saved
 * profile or a guessed layout and lets the options override it. The folder and default accounts
 * are checked against the books, and the preview is printed as TSV. Unless it is a dry run, the
 * statement is imported only when every ticked line has an account. RulesCommand lists, removes or
 * adds the import rules kept by StatementTables. Refuse turns a statement's own failure into
 * BadInput, while Check handles failures of the books.
 */
#include "tools/kprdata_statement_commands.h"

#include <QDate>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "data/data_store.h"
#include "data/scanned_record.h"
#include "data/statement_tables.h"
#include "statement/bank_profile.h"
#include "statement/import_rules.h"
#include "statement/statement_import.h"
#include "statement/statement_format.h"
#include "statement/statement_names.h"
#include "statement/statement_preview.h"
#include "statement/statement_reader.h"
#include "statement/statement_values.h"
#include "statement/text_decoding.h"
#include "text/clock.h"
#include "tools/kprdata_command_line.h"

namespace kpr::kprdata {
namespace {

// A statement file that cannot be read is bad input, not a failure of
// the books.
void Refuse(const Status& s) {
  if (!s.ok()) throw BadInput(s.message());
}

// Collects a numeric field of every live record into a sorted set without duplicates. The caller
// opens the table first and closes it after.
std::set<int> Numbers(RecordTable table, int field) {
  std::set<int> out;
  Check(table.ScanLive([&](const ScannedRecord& r) { out.insert(static_cast<int>(r.Long(field))); }));
  return out;
}

std::optional<DateOrder> GivenDateOrder(const Given& g) {
  // Not given returns nullopt, so a caller's value_or keeps the layout's own order. GivenEncoding
  // below works the same way.
  if (!g.Has("date-order")) return std::nullopt;
  DateOrder order;
  if (!ParseDateOrderName(g.Text("date-order"), &order)) {
    throw BadInput("--date-order needs dmy, mdy or ymd, not '" + g.values.at("date-order") + "'");
  }
  return order;
}

std::optional<TextEncoding> GivenEncoding(const Given& g) {
  if (!g.Has("encoding")) return std::nullopt;
  TextEncoding encoding;
  if (!ParseEncodingName(g.Text("encoding"), &encoding)) {
    throw BadInput("--encoding needs utf-8, latin-1 or cp1252, not '" + g.values.at("encoding") + "'");
  }
  return encoding;
}

// The CSV layout: a saved profile, or the file's own guessed one, then
// whatever the options say in its place.
CsvLayout CsvLayoutFor(DataStore& store, const Given& g, const std::string& file,
                       const std::function<const std::string&()>& bytes) {
  CsvLayout layout;
  // A saved profile is matched by its trimmed name, ignoring case. Where names repeat, the first
  // profile loaded wins.
  if (g.Has("profile")) {
    std::vector<BankProfileRecord> profiles;
    Check(StatementTables(store).LoadProfiles(&profiles));
    const auto it = std::find_if(profiles.begin(), profiles.end(), [&](const BankProfileRecord& p) {
      return p.ProfName.compare(g.Text("profile").trimmed(), Qt::CaseInsensitive) == 0;
    });
    if (it == profiles.end()) throw BadInput("no import profile named '" + g.values.at("profile") + "'");
    Check(LayoutOf(*it, &layout));
  } else {
    // Only the guess needs the file's bytes, so with --profile the file is not read here.
    layout = GuessCsvLayout(bytes(), file);
  }
  QString error;
  // Each option below replaces only its own part of the profile or guess.
  if (g.Has("columns") && !ParseCsvColumns(g.Text("columns"), &layout.columns, &error)) {
    throw BadInput("--columns: " + error.toStdString());
  }
  layout.date_order = GivenDateOrder(g).value_or(layout.date_order);
  if (g.Has("decimal") && !ParseDecimalMarkName(g.Text("decimal"), &layout.decimal)) {
    throw BadInput("--decimal needs comma or point, not '" + g.values.at("decimal") + "'");
  }
  if (g.Has("delimiter")) {
    const std::string d = g.values.at("delimiter");
    // A tab can be given as the word tab, as a backslash and t, or as a real tab. Besides that,
    // only a comma, semicolon or bar is accepted.
    if (d == "tab" || d == "\\t" || d == "\t") {
      layout.delimiter = '\t';
    } else if (d == "," || d == ";" || d == "|") {
      layout.delimiter = d[0];
    } else {
      throw BadInput("--delimiter needs , ; | or tab, not '" + d + "'");
    }
  }
  layout.encoding = GivenEncoding(g).value_or(layout.encoding);
  if (g.Has("skip-lines")) layout.skip_lines = WholeNumber(g, "skip-lines", 0, 999);
  // The option can only turn the header off. A layout without a header keeps none.
  if (g.flags.count("no-header")) layout.header = false;
  return layout;
}

// Tabs and line breaks become spaces, so a free-text field stays one cell of one TSV line.
std::string Tsv(QString text) {
  text.replace('\t', ' ').replace('\n', ' ').replace('\r', ' ');
  return text.toStdString();
}

}  // namespace

int ImportStatementCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw BadInput("import-statement needs DIR and FILE");
  const std::string file = args[2];
  const Given g = ReadOptions(
      args, 3,
      {"format", "profile", "folder", "columns", "date-order", "decimal", "delimiter", "encoding",
       "skip-lines", "save-profile", "default-account", "default-expense-account"},
      {"dry-run", "no-header"});
  // The file's bytes, read once, for what the format's detection and the
  // CSV guess need.
  std::string file_bytes;
  bool read = false;
  // The file is read on the first call only. A read failure throws BadInput then, and later calls
  // return the same bytes.
  const std::function<const std::string&()> bytes = [&]() -> const std::string& {
    if (!read) Refuse(ReadStatementBytes(file, &file_bytes));
    read = true;
    return file_bytes;
  };
  StatementOptions options;
  if (g.Has("format")) {
    StatementFormat format;
    if (!ParseStatementFormatName(g.Text("format"), &format)) {
      throw BadInput("--format needs csv, ofx, qfx or qif, not '" + g.values.at("format") + "'");
    }
    options.format = format;
  } else {
    // Detection sees at most the first 8192 bytes, fewer for a shorter file, together with the
    // file's name.
    options.format = DetectStatementFormat(std::string_view(bytes()).substr(0, 8192), file);
  }
  const bool csv = *options.format == StatementFormat::kCsv;
  // Also when the format was detected: --delimiter with a file detected as OFX is refused.
  for (const char* only_csv : {"profile", "columns", "decimal", "delimiter", "skip-lines", "save-profile"}) {
    if (g.Has(only_csv) && !csv) throw BadInput(std::string("--") + only_csv + " is for CSV files only");
  }
  if (csv) {
    options.csv = CsvLayoutFor(store, g, file, bytes);
  } else {
    // Outside CSV, the date order and encoding go on the options, because there is no layout to
    // carry them.
    options.date_order = GivenDateOrder(g);
    options.encoding = GivenEncoding(g);
  }

  // The folder and the accounts named must be in the books.
  store.OpenFolders();
  // The tables are opened only to take their numbers and are closed again before the statement is
  // read.
  store.OpenIncomeAccounts();
  store.OpenExpenseAccounts();
  const std::set<int> folders = Numbers(store.folders(), store.fol_f().FolNo);
  const std::set<int> income_accounts = Numbers(store.income_accounts(), store.acci_f().AccNo);
  const std::set<int> expense_accounts = Numbers(store.expense_accounts(), store.acc_f().AccNo);
  store.CloseAll();
  int folder = 0;
  if (g.Has("folder")) {
    folder = WholeNumber(g, "folder", 0, 9999);
    if (folders.count(folder) == 0) throw BadInput("no folder " + std::to_string(folder));
  } else if (folders.empty()) {
    throw BadInput("the books have no folder: make one first");
  } else {
    // With no --folder, the lowest folder number is used. An explicit 0 passes the range check but
    // must still be a folder.
    folder = *folders.begin();
  }
  // 0 means no default, since a given account number is at least 1.
  int default_income = 0, default_expense = 0;
  if (g.Has("default-account")) {
    default_income = WholeNumber(g, "default-account", 1, 9999);
    if (income_accounts.count(default_income) == 0) {
      throw BadInput("no income account " + std::to_string(default_income));
    }
  }
  if (g.Has("default-expense-account")) {
    default_expense = WholeNumber(g, "default-expense-account", 1, 9999);
    if (expense_accounts.count(default_expense) == 0) {
      throw BadInput("no expense account " + std::to_string(default_expense));
    }
  }

  Statement statement;
  Refuse(ReadStatement(file, options, &statement));
  StatementPreview preview;
  Check(PreviewStatement(store, statement, folder, &preview));
  // A line the preview left with account 0 takes the default for its kind, when one was given, and
  // its reason says so.
  for (PreviewLine& p : preview.lines) {
    if (p.account != 0) continue;
    const int fallback = p.income ? default_income : default_expense;
    if (fallback != 0) {
      p.account = fallback;
      p.why = "the default account";
    }
  }

  // Eight columns, one row per preview line, then one row per unreadable line.
  std::printf("status\tdate\tamount\tkind\taccount\tfolder\tpayee\treason\n");
  long needing = 0;
  for (const PreviewLine& p : preview.lines) {
    // Only ticked lines without an account count against the import. Unticked lines are left out
    // of it.
    if (p.ticked && p.account == 0) ++needing;
    std::printf("%s\t%s\t%s\t%s\t%d\t%d\t%s\t%s\n", LineStatusText(p.status()).toUtf8().constData(),
                p.source.date.toString(Qt::ISODate).toUtf8().constData(),
                p.source.amount.ToText("%9.2f").trimmed().toUtf8().constData(),
                p.income ? "income" : "expense", p.account, p.folder, Tsv(p.payee).c_str(),
                Tsv(p.reason()).c_str());
  }
  for (const StatementProblem& problem : preview.problems) {
    std::printf("unreadable\t\t\t\t\t\t\tline %d%s: %s\n", problem.line,
                problem.column > 0 ? (", column " + std::to_string(problem.column)).c_str() : "",
                Tsv(problem.reason).c_str());
  }
  // Stored before the dry-run return, so a dry run with --save-profile still saves it. OpeningFor
  // opens the books to write for exactly this case.
  if (g.Has("save-profile")) {
    Check(StatementTables(store).StoreProfile(ProfileOf(g.Text("save-profile"), *options.csv)));
  }
  if (g.flags.count("dry-run")) return 0;
  // The whole statement is refused, not just the lines without an account. A profile asked for has
  // already been stored by then.
  if (needing > 0) {
    throw BadInput(std::to_string(needing) + (needing == 1 ? " line needs" : " lines need") +
                   " an account (give --default-account and --default-expense-account, or add "
                   "rules); nothing was imported");
  }
  StatementImportResult result;
  Check(ImportStatement(store, preview, Clock::Today(), &result));
  // After the preview, set apart by an empty line.
  std::printf("\n%s\n", ImportSummary(result).toUtf8().constData());
  return 0;
}

int RulesCommand(DataStore& store, const std::vector<std::string>& args) {
  if (args.size() < 3) throw BadInput("rules needs DIR and list, add or remove");
  const std::string& what = args[2];
  StatementTables tables(store);
  // The record number printed is the one rules remove takes.
  if (what == "list") {
    if (args.size() != 3) throw BadInput("rules list takes no options");
    std::vector<ImportRuleRecord> rules;
    Check(tables.LoadRules(&rules));
    std::printf("record\tname\tmatch\tpattern\tkind\tmin\tmax\taccount\tfolder\tpayee\n");
    for (const ImportRuleRecord& r : rules) {
      auto bound = [](const std::optional<Money>& m) {
        return m ? m->ToText("%9.2f").trimmed().toStdString() : std::string();
      };
      const char* how = r.MatchHow == 'S' ? "starts-with" : r.MatchHow == 'P' ? "pattern" : "contains";
      std::printf("%u\t%s\t%s\t%s\t%s\t%s\t%s\t%d\t%d\t%s\n", r.recno, Tsv(r.RuleName).c_str(), how,
                  Tsv(r.Pattern).c_str(), r.Kind == 'I' ? "income" : "expense", bound(r.AmtMin).c_str(),
                  bound(r.AmtMax).c_str(), r.AccNo, r.FolNo, Tsv(r.PayText).c_str());
    }
    return 0;
  }
  if (what == "remove") {
    if (args.size() != 4) throw BadInput("rules remove needs the rule's record number (rules list)");
    bool ok = false;
    // Text that is not a number, or a record number with no rule, is refused as BadInput before
    // anything is deleted.
    const uint32_t recno = QString::fromStdString(args[3]).toUInt(&ok);
    std::vector<ImportRuleRecord> rules;
    Check(tables.LoadRules(&rules));
    if (!ok || std::none_of(rules.begin(), rules.end(), [&](const auto& r) { return r.recno == recno; })) {
      throw BadInput("no rule at record '" + args[3] + "'");
    }
    Check(tables.DeleteRule(recno));
    std::printf("rule %u removed\n", recno);
    return 0;
  }
  if (what != "add") throw BadInput("rules needs list, add or remove, not '" + what + "'");
  // The options follow the word add, at args[3].
  const Given g = ReadOptions(args, 3,
                              {"name", "contains", "starts-with", "pattern", "kind", "min", "max",
                               "account", "folder", "payee"},
                              {});
  ImportRuleRecord r;
  int hows = 0;
  // Each match option given sets MatchHow and Pattern. Giving two, such as --contains and
  // --pattern, counts 2 and is refused.
  for (auto [option, how] : {std::pair{"contains", 'C'}, std::pair{"starts-with", 'S'}, std::pair{"pattern", 'P'}}) {
    if (g.Has(option)) {
      r.MatchHow = how;
      r.Pattern = g.Text(option);
      ++hows;
    }
  }
  if (hows != 1) throw BadInput("rules add needs one of --contains, --starts-with or --pattern");
  if (!g.Has("kind") || (g.values.at("kind") != "income" && g.values.at("kind") != "expense")) {
    throw BadInput("rules add needs --kind income or --kind expense");
  }
  r.Kind = g.values.at("kind") == "income" ? 'I' : 'E';
  if (!g.Has("account")) throw BadInput("rules add needs --account N");
  r.AccNo = WholeNumber(g, "account", 1, 9999);
  if (g.Has("folder")) r.FolNo = WholeNumber(g, "folder", 0, 9999);
  if (g.Has("name")) r.RuleName = g.Text("name");
  if (g.Has("payee")) r.PayText = g.Text("payee");
  // Bounds are read with a point as the decimal mark and may not be negative, so -5 is refused.
  for (auto [option, bound] : {std::pair{"min", &r.AmtMin}, std::pair{"max", &r.AmtMax}}) {
    if (!g.Has(option)) continue;
    Money m;
    if (!ParseStatementAmount(g.Text(option), DecimalMark::kPoint, &m) || m.IsNegative()) {
      throw BadInput(std::string("--") + option + " needs an amount such as 49.99, not '" +
                     g.values.at(option) + "'");
    }
    *bound = m;
  }
  // The rule is checked on its own before the books are opened.
  const Status valid = ImportRules::Check(r);
  if (!valid.ok()) throw BadInput(valid.message());
  // The account and folder must be in the books.
  store.OpenFolders();
  // Only the account table of the rule's kind is opened, and its numbers are checked against that
  // kind.
  r.Kind == 'I' ? store.OpenIncomeAccounts() : store.OpenExpenseAccounts();
  const std::set<int> accounts = r.Kind == 'I' ? Numbers(store.income_accounts(), store.acci_f().AccNo)
                                               : Numbers(store.expense_accounts(), store.acc_f().AccNo);
  const std::set<int> folders = Numbers(store.folders(), store.fol_f().FolNo);
  store.CloseAll();
  if (accounts.count(r.AccNo) == 0) {
    throw BadInput(std::string("no ") + (r.Kind == 'I' ? "income" : "expense") + " account " +
                   std::to_string(r.AccNo));
  }
  // Folder 0 names no folder and is not looked up.
  if (r.FolNo != 0 && folders.count(r.FolNo) == 0) throw BadInput("no folder " + std::to_string(r.FolNo));
  const Status stored = tables.StoreRule(&r);
  // A rule the table refuses as an invalid argument is bad input, with exit 2. Any other failure
  // goes through Check.
  if (stored.IsInvalidArgument()) throw BadInput(stored.message());
  Check(stored);
  std::printf("rule %u added\n", r.recno);
  return 0;
}

}  // namespace kpr::kprdata
