// A small strict JSON reader for checking the shape of what the command line prints and
// writes. Malformed input fails the parse, so a test also proves the output is valid JSON.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct TJson {
  enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
  bool BoolValue = false;
  double NumberValue = 0;
  std::string StringValue;
  std::vector<TJson> Items;
  std::map<std::string, TJson> Members;

  bool Has(const std::string& Key) const { return Kind == Object && Members.count(Key) > 0; }
  const TJson& operator[](const std::string& Key) const { return Members.at(Key); }
  const TJson& operator[](size_t Index) const { return Items.at(Index); }
  int Int() const { return int(NumberValue); }
};

// False (with Error set) when Text is not one complete JSON value.
bool ParseJson(const std::string& Text, TJson& Value, std::string& Error);
