#include "nuvra/core/syntax.hpp"

#include <array>

namespace nuvra {
namespace {

constexpr std::array<std::string_view, 6> kBuiltinNames = {"giriz", "san",  "tekst",
                                                           "uzynlyk", "goş", "aýyr"};

constexpr std::array<std::string_view, 13> kReservedWords = {
    "ýaz", "goý", "eger", "bolmasa", "gutardy", "gaýtala", "gaýtar",
    "funksiýa", "öňe", "yza", "saga", "çepe", "reňk"};

}  // namespace

std::optional<BuiltinFunction> lookup_builtin(std::string_view name) {
  for (std::size_t i = 0; i < kBuiltinNames.size(); ++i) {
    if (kBuiltinNames[i] == name) return static_cast<BuiltinFunction>(i);
  }
  return std::nullopt;
}

std::string_view builtin_name(BuiltinFunction function) {
  return kBuiltinNames[static_cast<std::size_t>(function)];
}

bool is_reserved_word(std::string_view word) {
  // Every reserved word is 3 to 10 bytes long; most names are turned away here.
  if (word.size() < 3 || word.size() > 10) return false;
  for (const std::string_view reserved : kReservedWords) {
    if (reserved == word) return true;
  }
  return false;
}

}  // namespace nuvra
