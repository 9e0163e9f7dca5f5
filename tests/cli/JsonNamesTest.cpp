// JSON output stays valid whatever bytes a file name holds: the escaper's rules on a table of
// byte strings, and the program's --json output and data file read back by Python's and node's
// strict parsers.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliTestSupport.h"
#include "JsonText.h"
#include "SheetTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TEscapeCase {
  std::string Text;
  std::string Json;
};

TEST(JsonString, KeepsWellFormedUtf8AndReplacesEveryOtherByte) {
  const TEscapeCase Cases[] = {
      {"walk.gif", "\"walk.gif\""},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
      {"a\"b\\c\n\t\x01\x7f", "\"a\\\"b\\\\c\\n\\t\\u0001\\u007f\""},
      {"latin1-\xe9.gif", "\"latin1-\\ufffd.gif\""},
      {"\xff\xfe", "\"\\ufffd\\ufffd\""},
      {"overlong-\xc0\xaf", "\"overlong-\\ufffd\\ufffd\""},
      {"surrogate-\xed\xa0\x80", "\"surrogate-\\ufffd\\ufffd\\ufffd\""},
      {"cut-\xe2\x82", "\"cut-\\ufffd\\ufffd\""},
      {"beyond-\xf4\x90\x80\x80", "\"beyond-\\ufffd\\ufffd\\ufffd\\ufffd\""},
      {"lone-continuation-\x80x", "\"lone-continuation-\\ufffdx\""},
  };
  for (const TEscapeCase& C : Cases) EXPECT_EQ(JsonString(C.Text), C.Json) << C.Text;
}

// Strict parsers: Python's json on bytes refuses invalid UTF-8; node's decoder with fatal set.
void ExpectParsers(const std::vector<std::string>& Files) {
  std::vector<std::string> Python = {"python3", "-c",
                                     "import json,sys\nfor f in sys.argv[1:]: json.loads(open(f,'rb').read())"};
  std::vector<std::string> Node = {"node", "-e",
                                   "for (const f of process.argv.slice(1)) JSON.parse(new TextDecoder('utf-8', "
                                   "{fatal: true}).decode(require('fs').readFileSync(f)))"};
  Python.insert(Python.end(), Files.begin(), Files.end());
  Node.insert(Node.end(), Files.begin(), Files.end());
  std::string Output;
  EXPECT_EQ(RunProgram(Python, &Output), 0) << Output;
  EXPECT_EQ(RunProgram(Node, &Output), 0) << Output;
}

TEST(JsonNames, OutputParsesWithNamesThatAreNotUtf8) {
  TScratchFolder Scratch;
  const std::string Name = "bad\xff\xfe-\xe9t\xe9.gif";
  fs::copy_file(SheetFixture("walk.gif"), Scratch.File(Name));
  const struct {
    std::vector<std::string> Arguments;
    int Code;
  } Runs[] = {
      // The data could name the sheet "bad\ufffd..." only, which is no file: refused.
      {{"sheet", Name, "--data", "--json"}, 1},
      {{"sheet", Name, "-o", "sheet.png", "--data", "--json"}, 0},
      {{"info", Name, "--json"}, 0},
      {{"sheet", "missing-\xff.gif", "--json"}, 1},
  };
  std::vector<std::string> Outputs;
  for (const auto& R : Runs) {
    const TCliRun Result = RunCli(R.Arguments, Scratch.Path());
    EXPECT_EQ(Result.Code, R.Code) << Result.Err;
    Outputs.push_back(Scratch.File("out" + std::to_string(Outputs.size()) + ".json"));
    WriteBytes(Outputs.back(), std::vector<uint8_t>(Result.Out.begin(), Result.Out.end()));
  }
  EXPECT_FALSE(fs::exists(Scratch.File("bad\xff\xfe-\xe9t\xe9.png")));
  EXPECT_FALSE(fs::exists(Scratch.File("bad\xff\xfe-\xe9t\xe9.json")));
  Outputs.push_back(Scratch.File("sheet.json"));
  ExpectParsers(Outputs);
}

} // namespace
