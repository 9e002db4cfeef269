/*
 * Runs tabletool's four commands. runTabletool parses the arguments through declareCommands into
 * one CommandValues, then hands off to a command. build turns each "number<TAB>text" line into a
 * fixed-size record: the key sits at offset 4, and the text comes after it, either inline or as a
 * reference into a side image. It writes the files only after every line has converted. dump and
 * check work on copies that loadCopy reads into memory, so they never touch the files. repair
 * opens the real file with openTable and compares its bytes before and after. Every message goes
 * into `out` or `err`, in English or Chinese.
 */
#include "tabletool/tabletool.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/gbk_utf8.h"
#include "common/tool_files.h"
#include "common/tool_options.h"
#include "lookup/table_format.h"
#include "tabletool/table_image.h"

static std::string lineLabel(const std::string& file, size_t line) {
  return pathForDisplay(file) + ":" + std::to_string(line) + ": ";
}

// ---- build

enum class KeyType { Int, Float, Double };

// Holds what build takes from --key and --text, once readBuildOptions has checked them.
struct BuildOptions {
  KeyType key = KeyType::Int;
  int32_t textWidth = 0;  // 0: a Memo column in the side file
};

// Undoes the escapes dump writes: \t, \n and \\. Any other backslash stays.
static std::string unescapeText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has no next character, so it is kept as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 't' || next == 'n' || next == '\\') {
        out += next == 't' ? '\t' : next == 'n' ? '\n' : '\\';
        // Skipping the second character matters: "\\\\n" gives a backslash and then an 'n', not a
        // backslash and a line break.
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The number as the key column's bytes; false when it is not a number of that type.
static bool encodeKey(const std::string& text, KeyType type, std::string& bytes) {
  // strtoll, strtof and strtod skip leading blanks, so without this check " 5" would pass as a
  // key.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  const char* start = text.c_str();
  char* end = nullptr;
  // errno is cleared first, so an ERANGE seen below can only come from this conversion.
  errno = 0;
  if (type == KeyType::Int) {
    // The value is parsed as long long and then bounded. "4294967296" parses but is above
    // INT32_MAX and is refused. "1.5" stops at the '.', so *end is not '\0'.
    long long value = std::strtoll(start, &end, 10);
    if (*end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
    bytes = int32Bytes(static_cast<int32_t>(value));
    return true;
  }
  if (type == KeyType::Float) {
    float value = std::strtof(start, &end);
    // ERANGE refuses an overflow such as 1e39 for a float. isfinite refuses "inf" and "nan", which
    // strtof accepts.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    bytes.assign(reinterpret_cast<const char*>(&value), 4);
    return true;
  }
  // A Double key gets the same checks as a Float and keeps all 8 bytes.
  double value = std::strtod(start, &end);
  if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
  bytes.assign(reinterpret_cast<const char*>(&value), 8);
  return true;
}

// Stops at the first bad line, putting its label on `err` and returning 1 before anything is
// written. The files are written only after every line has become a record.
static int buildTable(const std::string& outPath, const std::string& rowsPath, const BuildOptions& options,
                      ToolLanguage language, std::string& out, std::string& err) {
  auto say = [language](const char* english, const char* chinese) { return inLanguage(language, english, chinese); };
  std::string rows;
  if (readToolFile(rowsPath, rows) != ToolFileRead::Read) {
    err += pathForDisplay(rowsPath) + say(": cannot read\n", "：无法读取\n");
    return 1;
  }
  // A leading UTF-8 byte order mark is dropped, so it does not become part of the first key.
  if (rows.compare(0, 3, "\xEF\xBB\xBF") == 0) rows.erase(0, 3);  // a UTF-8 mark

  // The text follows the key, so textOffset is 8 for an Int or Float key and 12 for a Double. An
  // Int key with --text 40 gives 8 + 40 = 48-byte records; with memo the record is 8 + 4 = 12
  // bytes.
  const int32_t keySize = options.key == KeyType::Int || options.key == KeyType::Float ? 4 : 8;
  const int32_t textOffset = 4 + keySize;
  const bool memo = options.textWidth == 0;
  TableImage image;
  image.recordSize = textOffset + (memo ? 4 : options.textWidth);
  uint32_t keyType = options.key == KeyType::Int     ? kTypeInt
                     : options.key == KeyType::Float ? kTypeFloat
                                                     : kTypeDouble;
  image.columns = {imageColumn("number", keyType, 4),
                   memo ? imageColumn("text", kTypeMemo, textOffset)
                        : imageColumn("text", kTypeText, textOffset, options.textWidth)};
  SideImage side;

  size_t lineNumber = 0;
  size_t at = 0;
  // Splits on '\n' by hand. A final line without '\n' still counts, and a trailing '\n' adds no
  // empty line, because `at` then passes the end. An empty file gives a table with no records.
  while (at < rows.size()) {
    size_t end = rows.find('\n', at);
    if (end == std::string::npos) end = rows.size();
    std::string line = rows.substr(at, end - at);
    at = end + 1;
    ++lineNumber;
    // Removes the '\r' of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string label = lineLabel(rowsPath, lineNumber);
    // Only the first tab separates the key from the text; any later raw tab stays in the text.
    size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      err += label + say("no tab between the number and the text\n", "编号和文字之间没有制表符\n");
      return 1;
    }
    std::string key;
    if (!encodeKey(line.substr(0, tab), options.key, key)) {
      err += label + say("\"", "“") + line.substr(0, tab) +
             say("\" is not a number of the key's type\n", "”不是编号列类型的数\n");
      return 1;
    }
    std::string text;
    // Escapes are undone first, and then the UTF-8 text becomes the code page 936 bytes that the
    // table stores.
    if (!utf8ToGbk(unescapeText(line.substr(tab + 1)), text)) {
      err += label + say("the text is not UTF-8 or holds a character code page 936 cannot hold\n",
                         "文字不是 UTF-8，或含有 GBK（代码页 936）没有的字\n");
      return 1;
    }
    // Keeps recordCount within int32.
    if (image.recordCount == INT32_MAX) {
      err += label + say("too many records\n", "记录太多\n");
      return 1;
    }
    // Bytes the code does not set stay zero: bytes 0 to 3, and the unused tail of a fixed-width
    // text.
    std::string record(static_cast<size_t>(image.recordSize), '\0');
    putBytes(record, 4, key.data(), key.size());
    // With memo, the record keeps only the int that appendChain returns for the text added to
    // `side`.
    if (memo) {
      // A text with a zero byte would be cut there when read; TSV cannot hold one.
      putInt32(record, static_cast<size_t>(textOffset), appendChain(side, text));
    } else {
      // A text must fit its column. "abcdef" with --text 4 takes 6 bytes and fails; a 4-byte text
      // fills the slot completely.
      if (text.size() > static_cast<size_t>(options.textWidth)) {
        err += label + say("the text takes ", "文字占 ") + std::to_string(text.size()) +
               say(" bytes, more than the column's width of ", " 字节，超过了列宽 ") +
               std::to_string(options.textWidth) + "\n";
        return 1;
      }
      putBytes(record, static_cast<size_t>(textOffset), text.data(), text.size());
    }
    image.records += record;
    ++image.recordCount;
  }

  std::string tablePath = withDefaultExtension(outPath);
  std::string sidePath = sideFilePathOf(tablePath);
  // The side file is written only for memo text, and && skips it if writing the table failed.
  bool written = writeToolFile(tablePath, tableImageBytes(image)) &&
                 (!memo || writeToolFile(sidePath, sideImageBytes(side)));
  // On any write failure both files are removed, so no half-written pair is left. The build tests
  // check this for bad.dat and bad.EDT.
  if (!written) {
    removeToolFile(tablePath);
    if (memo) removeToolFile(sidePath);
    err += pathForDisplay(tablePath) + say(": cannot write\n", "：无法写入\n");
    return 1;
  }
  out += pathForDisplay(tablePath) + ": " + std::to_string(image.recordCount) + " records" +
         (memo ? ", texts in " + pathForDisplay(sidePath) : std::string()) + "\n";
  return 0;
}

// ---- reading a table without changing it

// The table and its side file as bytes; the checks and repairs of opening
// run on these copies, never on the files.
struct TableCopy {
  std::string path, sidePath;
  std::string bytes, sideBytes;
  // These are the size and the stored record count (the word at offset 16) as read from disk.
  // check compares them with what the layout makes of the copy.
  int64_t lengthOnDisk = 0;
  int32_t countOnDisk = 0;
  TableLayout layout;
  bool hasSide = false;
};

// Returns 0 or a code. The code is kNoSuchFile when the table cannot be read, kBadSideFile when a
// needed side file cannot be read, or else loadTableLayout's or checkSideFile's own code.
static int32_t loadCopy(const std::string& path, TableCopy& copy) {
  copy.path = withDefaultExtension(path);
  if (readToolFile(copy.path, copy.bytes) != ToolFileRead::Read) return kNoSuchFile;
  copy.lengthOnDisk = static_cast<int64_t>(copy.bytes.size());
  // A file shorter than 20 bytes has no count word, so countOnDisk stays 0.
  if (copy.bytes.size() >= 20) copy.countOnDisk = int32At(copy.bytes, 16);
  TableFile table = memoryTableFile(copy.bytes);
  int32_t code = loadTableLayout(table, copy.layout);
  if (code != 0) return code;
  // A layout with no side file is done here, and hasSide stays false.
  if (!copy.layout.needsSideFile) return 0;
  copy.sidePath = sideFilePathOf(copy.path);
  if (readToolFile(copy.sidePath, copy.sideBytes) != ToolFileRead::Read) return kBadSideFile;
  copy.hasSide = true;
  TableFile side = memoryTableFile(copy.sideBytes);
  return checkSideFile(side, copy.layout.version);
}

static const char* typeName(uint32_t type) {
  static const char* const names[] = {"?",      "Byte",     "Short",      "Int",  "Int64",
                                      "Float",  "Double",   "Bool",       "DateTime",
                                      "SubPointer", "Text", "Bytes",      "Memo"};
  // Codes 0 to 12 index the table; any higher code prints as "?", as does 0.
  return type <= 12 ? names[type] : "?";
}

// Builds the "path: code and its text" line that every load failure reports.
static std::string failure(const std::string& path, int32_t code, ToolLanguage language) {
  return pathForDisplay(path) + inLanguage(language, ": ", "：") + tableCodeText(code, language) + "\n";
}

static std::string utf8Of(const std::string& gbk) {
  std::string utf8;
  gbkToUtf8(gbk, utf8);  // bytes code page 936 lacks come out as U+FFFD
  return utf8;
}

// Escapes exactly the three characters that unescapeText undoes, so a tab, a line break and a
// backslash survive a dump and rebuild. A backslash is doubled, so a literal "\n" in a text does
// not read back as a line break.
static std::string escapeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

// The shortest decimal form that reads back to exactly the same number.
static std::string shortestReal(double value, bool single) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[40];
  // Tries 1 to 17 significant digits and stops at the first that reads back equal; 17 are always
  // enough for a double. 0.1 stops at "0.1", and 1e300 gives "1e+300". A float is compared as a
  // float, so it needs fewer digits.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (single ? std::strtof(buffer, nullptr) == static_cast<float>(value)
               : std::strtod(buffer, nullptr) == value) {
      break;
    }
  }
  return buffer;
}

// DateTime prints as its real number. The integer kinds fall to default and print value.integer.
static std::string formatValue(const ColumnValue& value) {
  switch (value.kind) {
    case ColumnKind::Float: return shortestReal(value.real, true);
    case ColumnKind::Double:
    case ColumnKind::DateTime: return shortestReal(value.real, false);
    case ColumnKind::Bool: return value.flag ? "true" : "false";
    case ColumnKind::Text: return escapeText(utf8Of(value.bytes));
    // Bytes print as lowercase hex, high nibble first; {0x0A, 0xFF} gives "0aff".
    case ColumnKind::Bytes: {
      static const char digits[] = "0123456789abcdef";
      std::string hex;
      for (unsigned char c : value.bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
      }
      return hex;
    }
    default: return std::to_string(value.integer);
  }
}

// Loads the table as loadCopy does; on failure says why on `err`.
static bool loadCopyOrSayWhy(const std::string& path, TableCopy& copy, ToolLanguage language, std::string& err) {
  int32_t code = loadCopy(path, copy);
  // Names the path with its default extension, the same path that loadCopy tried.
  if (code != 0) err += failure(withDefaultExtension(path), code, language);
  return code == 0;
}

// On a column that cannot be decoded, dump reports its 1-based record and column numbers and
// stops. The lines already printed stay in `out`.
static int dumpTable(const std::string& path, bool header, ToolLanguage language, std::string& out,
                     std::string& err) {
  TableCopy copy;
  if (!loadCopyOrSayWhy(path, copy, language, err)) return 1;
  const TableLayout& layout = copy.layout;
  if (header) {
    for (int32_t c = 0; c < layout.columnCount; ++c) {
      const ColumnDescriptor& column = layout.columns[static_cast<size_t>(c)];
      // Each header cell is "name:Type", for example "number:Int".
      out += (c ? "\t" : "") + escapeText(utf8Of(column.name)) + ":" + typeName(column.type);
    }
    out += "\n";
  }
  // Without a side file this wraps empty bytes, and decodeColumn gets nullptr instead.
  TableFile side = memoryTableFile(copy.sideBytes);
  const uint8_t* records = reinterpret_cast<const uint8_t*>(copy.bytes.data()) + layout.recordsStart;
  for (int64_t k = 0; k < layout.recordCount; ++k) {
    // Records lie back to back from recordsStart. k is int64, so k * recordSize is computed in 64
    // bits.
    const uint8_t* record = records + k * layout.recordSize;
    for (int32_t c = 0; c < layout.columnCount; ++c) {
      const ColumnDescriptor& column = layout.columns[static_cast<size_t>(c)];
      ColumnValue value;
      // A slot that does not lie inside the record is never decoded; it counts as kSlotUnreadable.
      int32_t code = slotInsideRecord(column, layout.recordSize)
                 ? decodeColumn(column, record + column.offset, copy.hasSide ? &side : nullptr, value)
                 : kSlotUnreadable;
      if (code != 0) {
        err += pathForDisplay(copy.path) + inLanguage(language, ": record ", "：第 ") + std::to_string(k + 1) +
               inLanguage(language, ", column ", " 条记录第 ") + std::to_string(c + 1) +
               inLanguage(language, ": ", " 列：") + tableCodeText(code, language) + "\n";
        return 1;
      }
      out += (c ? "\t" : "") + formatValue(value);
    }
    out += "\n";
  }
  return 0;
}

// Describes the table as opening sees it and shows the repairs by comparing with the on-disk count
// and length. It writes nothing.
static int checkTable(const std::string& path, ToolLanguage language, std::string& out, std::string& err) {
  TableCopy copy;
  if (!loadCopyOrSayWhy(path, copy, language, err)) return 1;
  const TableLayout& layout = copy.layout;
  out += pathForDisplay(copy.path) + ": a table that opens\n";
  out += "records: " + std::to_string(layout.recordCount) + " of " +
         std::to_string(layout.recordSize) + " bytes, from offset " +
         std::to_string(layout.recordsStart) + "\n";
  // The test's table claims 5 records but holds 3, so this line reports "from 5".
  if (copy.countOnDisk != layout.recordCount) {
    out += "opening lowers the record count from " + std::to_string(copy.countOnDisk) + "\n";
  }
  if (static_cast<int64_t>(copy.bytes.size()) != copy.lengthOnDisk) {
    out += "opening cuts the file from " + std::to_string(copy.lengthOnDisk) + " to " +
           std::to_string(copy.bytes.size()) + " bytes\n";
  }
  out += "columns: " + std::to_string(layout.columnCount) + "\n";
  for (int32_t c = 0; c < layout.columnCount; ++c) {
    const ColumnDescriptor& column = layout.columns[static_cast<size_t>(c)];
    out += "  " + std::to_string(c + 1) + " " + escapeText(utf8Of(column.name)) + " " +
           typeName(column.type) + " offset " + std::to_string(column.offset) + " width " +
           std::to_string(slotSize(column));
    if (!slotInsideRecord(column, layout.recordSize)) out += " (outside the record: never read)";
    out += "\n";
  }
  if (copy.hasSide) {
    // The side file's word at offset 16 is reported as its block count.
    out += "side file: " + pathForDisplay(copy.sidePath) + ", " + std::to_string(int32At(copy.sideBytes, 16)) +
           " blocks\n";
  } else {
    out += "side file: none needed\n";
  }
  return 0;
}

// Unlike check, works on the real file. openTable makes its repairs on disk, and comparing the
// bytes before and after tells whether anything changed.
static int repairTable(const std::string& path, ToolLanguage language, std::string& out, std::string& err) {
  std::string tablePath = withDefaultExtension(path);
  std::string before;
  readToolFile(tablePath, before);
  if (!openTable(tablePath, "")) {
    err += failure(tablePath, lastTableError(), language);
    return 1;
  }
  closeAllTables();
  std::string after;
  readToolFile(tablePath, after);
  out += pathForDisplay(tablePath) + ": ";
  if (after == before) {
    out += "nothing to repair\n";
  } else {
    out += "repaired, " + std::to_string(int32At(after, 16)) + " records, " +
           std::to_string(after.size()) + " bytes\n";
  }
  return 0;
}

// ---- The commands and their options, in one place

// The options as given; runTabletool checks the values.
struct CommandValues {
  std::string table, rows;  // FILE.dat (OUT.dat for build), ROWS.tsv
  // These defaults give build an int key and memo text when the options are absent.
  std::string key = "int", text = "memo";
  bool header = false, help = false, version = false;
};

// Index 0 holds the English text and index 1 the Chinese; runTabletool picks one with `l`.
const char* const kUsage[2] = {
    "usage: tabletool build OUT.dat ROWS.tsv [--key int|float|double]\n"
    "                                        [--text WIDTH|memo]\n"
    "       tabletool dump FILE.dat [--header]\n"
    "       tabletool check FILE.dat\n"
    "       tabletool repair FILE.dat\n"
    "Makes and inspects Tallowick's lookup tables. Texts in and out are UTF-8.\n"
    "  build   makes OUT.dat from ROWS.tsv, one \"number<TAB>text\" per line\n"
    "          (\\t, \\n and \\\\ stand for a tab, a line break and a backslash);\n"
    "          --key: the number's type (default int); --text: the texts in\n"
    "          the side file OUT.EDT (memo, the default) or in WIDTH bytes\n"
    "  dump    every record as a line of tab-separated columns;\n"
    "          --header: the columns' names and types first\n"
    "  check   the layout and the repairs opening would make; writes nothing\n"
    "  repair  applies the repairs that opening makes\n"
    "  --help, --version\n",
    "用法：tabletool build 输出.dat 行.tsv [--key int|float|double]\n"
    "                                      [--text 宽度|memo]\n"
    "      tabletool dump 表.dat [--header]\n"
    "      tabletool check 表.dat\n"
    "      tabletool repair 表.dat\n"
    "制作和检查 Tallowick 的编号表。读入和输出的文字都是 UTF-8。\n"
    "  build   用 行.tsv 做出 输出.dat，每行一条“编号<制表符>文字”\n"
    "          （\\t、\\n、\\\\ 分别表示制表符、换行、反斜杠）；\n"
    "          --key：编号的类型（默认 int）；--text：文字存进同名的 .EDT\n"
    "          文件（memo，默认），或存成宽度为 宽度 字节的一列\n"
    "  dump    每条记录输出一行，各列以制表符分隔；\n"
    "          --header：先输出各列的名字和类型\n"
    "  check   列出表的结构和打开时会做的修复；不写入任何文件\n"
    "  repair  做打开时会做的修复\n"
    "  --help, --version\n",
};

// Each command with its arguments and options: this is where they are declared.
void declareCommands(CLI::App& app, CommandValues& values) {
  prepareToolApp(app);
  app.fallthrough();  // "tabletool build --help" reaches --help below
  app.add_flag("-h,--help", values.help);
  app.add_flag("--version", values.version);
  CLI::App* build = app.add_subcommand("build");
  build->add_option("table", values.table);
  build->add_option("rows", values.rows);
  build->add_option("--key", values.key);
  build->add_option("--text", values.text);
  CLI::App* dump = app.add_subcommand("dump");
  dump->add_option("table", values.table);
  dump->add_flag("--header", values.header);
  // check and repair each take only the table.
  app.add_subcommand("check")->add_option("table", values.table);
  app.add_subcommand("repair")->add_option("table", values.table);
  // Each subcommand gets the same preparation as the app itself.
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) prepareToolApp(*command);
}

// The build options from their values, or false with the usage problem.
bool readBuildOptions(const CommandValues& values, ToolLanguage language, BuildOptions& options,
                      std::string& problem) {
  // The order matches the choice list, so readChoice's index picks the KeyType.
  const KeyType keys[] = {KeyType::Int, KeyType::Float, KeyType::Double};
  size_t key = 0;
  if (!readChoice("--key", values.key, {"int", "float", "double"}, language, key, problem)) return false;
  options.key = keys[key];
  if (values.text == "memo") {
    options.textWidth = 0;
    return true;
  }
  char* end = nullptr;
  long width = std::strtol(values.text.c_str(), &end, 10);
  // Refuses an empty value, trailing characters and widths outside 1 to 1000000; "0" fails with
  // the message the usage test expects.
  if (values.text.empty() || *end != '\0' || width < 1 || width > 1000000) {
    problem = badValueProblem("--text", values.text, inLanguage(language, "memo or a width from 1 to 1000000",
                                                                "memo 或 1 到 1000000 的宽度"),
                              language);
    return false;
  }
  options.textWidth = static_cast<int32_t>(width);
  return true;
}

int runTabletool(const std::vector<std::string>& args, std::string& out, std::string& err, ToolLanguage language) {
  const int l = language == ToolLanguage::Chinese ? 1 : 0;
  if (args.empty()) {
    err += kUsage[l];
    return 2;
  }
  CLI::App app;
  CommandValues values;
  declareCommands(app, values);
  std::string problem;
  if (!parseToolArguments(app, args, language, problem)) {
    // When no subcommand matched and the first argument is not an option, this message replaces
    // the parser's. "frobnicate x" gives "unknown command frobnicate".
    if (app.get_subcommands().empty() && !args[0].empty() && args[0][0] != '-') {
      problem = inLanguage(language, "unknown command ", "未知的命令 ") + args[0];
    }
    err += usageErrorText("tabletool", problem, language);
    return 2;
  }
  // --help and --version are checked before the files are required, so "build --help" works
  // without any.
  if (values.help) {
    out += kUsage[l];
    return 0;
  }
  if (values.version) {
    out += std::string("tabletool ") + toolVersion() + "\n";
    return 0;
  }
  if (app.get_subcommands().empty()) {
    err += kUsage[l];
    return 2;
  }
  // Only the first subcommand is run.
  const std::string command = app.get_subcommands().front()->get_name();
  // Every command needs the table, and build also needs the rows file.
  if (values.table.empty() || (command == "build" && values.rows.empty())) {
    problem = command == "build" ? inLanguage(language, "build needs OUT.dat and ROWS.tsv",
                                              "build 需要 输出.dat 和 行.tsv 两个文件")
                                 : command + inLanguage(language, " needs FILE.dat", " 需要一个 表.dat 文件");
    err += usageErrorText("tabletool", problem, language);
    return 2;
  }
  if (command == "build") {
    BuildOptions options;
    if (!readBuildOptions(values, language, options, problem)) {
      err += usageErrorText("tabletool", problem, language);
      return 2;
    }
    return buildTable(values.table, values.rows, options, language, out, err);
  }
  if (command == "dump") return dumpTable(values.table, values.header, language, out, err);
  if (command == "check") return checkTable(values.table, language, out, err);
  // The only command left is repair.
  return repairTable(values.table, language, out, err);
}
