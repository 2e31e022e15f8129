// What the pages share: HTML text escaped, JSON data blocks that no text
// from outside can break out of, and a template's markers filled.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace report {

// `text` as HTML text: & < > " escaped.
std::string HtmlText(const std::string& text);

// Appends <script type="application/json" id="ID">JSON</script>, every '<'
// of the JSON written as \u003c.
void AppendDataBlock(std::string& out, const char* id, const std::string& json);

// The template with each marker ("<!--name-->") replaced, each exactly once
// and in order, in one pass over the template, so that no inserted text is
// searched.
std::string Fill(const std::string& page,
                 const std::vector<std::pair<std::string, std::string>>& parts);

}  // namespace report
