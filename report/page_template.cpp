#include "report/page_template.h"

#include <cassert>

namespace report {
namespace {

// Text for a <script type="application/json"> element: '<' appears only
// inside JSON strings, where \u003c means the same, so no text that a player
// sent can close the element or open a comment in it.
void AppendScriptSafe(std::string& out, const std::string& json) {
  size_t from = 0;
  for (size_t at = json.find('<'); at != std::string::npos; at = json.find('<', from)) {
    out.append(json, from, at - from);
    out += "\\u003c";
    from = at + 1;
  }
  out.append(json, from, std::string::npos);
}

}  // namespace

std::string HtmlText(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void AppendDataBlock(std::string& out, const char* id, const std::string& json) {
  out += "<script type=\"application/json\" id=\"";
  out += id;
  out += "\">";
  AppendScriptSafe(out, json);
  out += "</script>\n";
}

std::string Fill(const std::string& page,
                 const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string out;
  size_t size = page.size();
  for (const auto& part : parts) size += part.second.size();
  out.reserve(size);
  size_t from = 0;
  for (const auto& [name, content] : parts) {
    const std::string marker = "<!--" + name + "-->";
    const size_t at = page.find(marker, from);
    assert(at != std::string::npos && "the template holds each marker, in order");
    out.append(page, from, at - from);
    out += content;
    from = at + marker.size();
  }
  out.append(page, from, std::string::npos);
  return out;
}

}  // namespace report
