// Makes the user guide the desktop's Help opens: one HTML page from the
// README and the documents of docs/, in the order given, each file a chapter.
//   user_guide OUT.htm FILE.md...
// The Markdown these files use is what is read: headings, paragraphs, lists,
// indented and fenced code, tables, inline code, bold, links and images.
// Everything else is text; every character is escaped, so no file can put
// markup of its own into the page.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each character is replaced in a single pass, so the ampersand of an entity just written is not
// escaped again. The double quote is included because Decorate places escaped text inside quoted
// attributes.
std::string Escape(const std::string &s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Bold, links and images in text that is already escaped.
std::string Decorate(const std::string &t) {
  std::string out;
  size_t i = 0;
  while (i < t.size()) {
    // Escaping leaves brackets, parentheses, asterisks and exclamation marks alone, so the
    // Markdown marks can still be found here. Near the end of the text compare looks at the
    // characters that remain and simply finds no match.
    const bool image = t.compare(i, 2, "![") == 0;
    if (image || t[i] == '[') {
      const size_t open = i + (image ? 2 : 1);
      const size_t close = t.find("](", open);
      // With no "](" found, the npos is passed on rather than searched from, since npos + 2 would
      // wrap round to the start. For "[a](b)", open is 1, close 2 and end 5, giving label "a" and
      // target "b".
      const size_t end = close == std::string::npos ? close : t.find(')', close + 2);
      if (end != std::string::npos) {
        const std::string label = t.substr(open, close - open), target = t.substr(close + 2, end - close - 2);
        // A link's label is decorated again, so bold works inside it; an image's label goes into
        // an attribute, where tags would not be read, and stays plain.
        out += image ? "<img src=\"" + target + "\" alt=\"" + label + "\">"
                     : "<a href=\"" + target + "\">" + Decorate(label) + "</a>";
        i = end + 1;
        continue;
      }
    }
    if (t.compare(i, 2, "**") == 0) {
      const size_t end = t.find("**", i + 2);
      if (end != std::string::npos) {
        out += "<strong>" + Decorate(t.substr(i + 2, end - i - 2)) + "</strong>";
        i = end + 2;
        continue;
      }
    }
    // A mark without its closing partner ends up here and is copied as an ordinary character.
    out += t[i++];
  }
  return out;
}

// A line of text: code spans kept as they are, the rest decorated.
std::string Inline(const std::string &line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    const size_t tick = line.find('`', i);
    const size_t end = tick == std::string::npos ? tick : line.find('`', tick + 1);
    // Without a closing backtick the rest of the line is ordinary text, and a lone backtick shows
    // as itself.
    if (end == std::string::npos) {
      out += Decorate(Escape(line.substr(i)));
      break;
    }
    out += Decorate(Escape(line.substr(i, tick - i)));
    out += "<code>" + Escape(line.substr(tick + 1, end - tick - 1)) + "</code>";
    i = end + 1;
  }
  return out;
}

std::string Trim(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  // The text has a character that is not blank by now, so the backward search always finds one.
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Makes a heading's anchor: ASCII letters in lower case, digits kept, each run of other bytes one
// hyphen. Chapter "c1" and title "Set-up & Use" give "c1-set-up-use". The chapter prefix keeps
// equal titles in different files apart.
std::string Slug(const std::string &chapter, const std::string &title) {
  std::string s = chapter + "-";
  for (char c : title) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += c;
    else if (c >= 'A' && c <= 'Z') s += static_cast<char>(c - 'A' + 'a');
    else if (!s.empty() && s.back() != '-') s += '-';
  }
  return s;
}

// Splits a table row at its bars, without the outer two, which would otherwise add empty cells. A
// bar within backticks does not split: "| a | `x|y` |" gives two cells. The backticks stay in the
// cell for Inline to read.
std::vector<std::string> Cells(const std::string &row) {
  std::string r = Trim(row);
  if (!r.empty() && r.front() == '|') r.erase(0, 1);
  if (!r.empty() && r.back() == '|') r.pop_back();
  std::vector<std::string> cells;
  std::string cell;
  bool code = false;
  for (char c : r) {
    if (c == '`') code = !code;
    if (c == '|' && !code) {
      cells.push_back(Trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  // The last cell has no bar after it, so it is added here; an empty row still gives one empty
  // cell.
  cells.push_back(Trim(cell));
  return cells;
}

// Tells whether a line starts a list item at its first column, and where its text begins: for "12.
// x", textAt is 4. The space after the marker is required, so a line opening with bold text is no
// item. Both outputs are left untouched when the answer is false.
bool IsListItem(const std::string &l, bool *ordered, size_t *textAt) {
  if (l.size() > 2 && (l[0] == '-' || l[0] == '*') && l[1] == ' ') {
    *ordered = false;
    *textAt = 2;
    return true;
  }
  size_t d = 0;
  while (d < l.size() && l[d] >= '0' && l[d] <= '9') ++d;
  if (d > 0 && d + 1 < l.size() && l[d] == '.' && l[d + 1] == ' ') {
    *ordered = true;
    *textAt = d + 2;
    return true;
  }
  return false;
}

// One Markdown file as the body of a chapter.
std::string Convert(const std::string &chapter, const std::string &text, std::string *contents) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  std::string out;
  size_t i = 0;
  while (i < lines.size()) {
    // Stays on the line that opened the block while i moves on; lines no longer changes, so the
    // reference holds.
    const std::string &l = lines[i];
    // Later tests read l[0], which this check makes sure exists.
    if (Trim(l).empty()) {
      ++i;
      continue;
    }
    if (l.rfind("```", 0) == 0) {
      std::string code;
      // An unclosed fence runs to the end of the file. Whatever follows the opening backticks is
      // dropped.
      for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) code += lines[i] + "\n";
      ++i;
      out += "<pre><code>" + Escape(code) + "</code></pre>\n";
      continue;
    }
    if (l.rfind("    ", 0) == 0) {
      std::string code;
      // Blank lines inside the block belong to it; those at its end are taken off again below.
      while (i < lines.size() && (lines[i].rfind("    ", 0) == 0 || Trim(lines[i]).empty())) {
        code += (lines[i].size() > 4 ? lines[i].substr(4) : std::string()) + "\n";
        ++i;
      }
      while (code.size() > 1 && code.compare(code.size() - 2, 2, "\n\n") == 0) code.pop_back();
      out += "<pre><code>" + Escape(code) + "</code></pre>\n";
      continue;
    }
    size_t level = 0;
    while (level < l.size() && level < 6 && l[level] == '#') ++level;
    if (level > 0 && level < l.size() && l[level] == ' ') {
      const std::string title = Trim(l.substr(level));
      const std::string id = Slug(chapter, title);
      const std::string n = std::to_string(level);
      out += "<h" + n + " id=\"" + id + "\">" + Inline(title) + "</h" + n + ">\n";
      // Only the two upper levels enter the contents, with the same id as the heading they point
      // to.
      if (level <= 2) *contents += "<li class=\"h" + n + "\"><a href=\"#" + id + "\">" + Inline(title) + "</a></li>\n";
      ++i;
      continue;
    }
    if (l[0] == '|') {
      out += "<table>\n";
      // The first row is a header only when a separator row follows it.
      bool header = i + 1 < lines.size() && lines[i + 1].find("---") != std::string::npos && lines[i + 1][0] == '|';
      for (; i < lines.size() && !lines[i].empty() && lines[i][0] == '|'; ++i) {
        if (lines[i].find_first_not_of("|-: ") == std::string::npos) continue;  // the separator row
        const char *tag = header ? "th" : "td";
        out += "<tr>";
        for (const std::string &c : Cells(lines[i]))
          out += std::string("<") + tag + ">" + Inline(c) + "</" + tag + ">";
        out += "</tr>\n";
        header = false;
      }
      out += "</table>\n";
      continue;
    }
    bool ordered = false;
    size_t at = 0;
    if (IsListItem(l, &ordered, &at)) {
      out += ordered ? "<ol>\n" : "<ul>\n";
      bool o2 = false;
      size_t at2 = 0;
      // The continuation test below overwrites o2 and at2, so this condition must set them afresh
      // before each item is cut. A change between bullets and numbers ends the list.
      while (i < lines.size() && IsListItem(lines[i], &o2, &at2) && o2 == ordered) {
        std::string item = lines[i].substr(at2);
        // Continuation lines are indented.
        for (++i; i < lines.size() && !Trim(lines[i]).empty() && (lines[i][0] == ' ' || lines[i][0] == '\t') &&
                  !IsListItem(Trim(lines[i]), &o2, &at2);
             ++i)
          item += " " + Trim(lines[i]);
        out += "<li>" + Inline(item) + "</li>\n";
      }
      out += ordered ? "</ol>\n" : "</ul>\n";
      continue;
    }
    std::string para;
    while (i < lines.size() && !Trim(lines[i]).empty() && lines[i].rfind("    ", 0) != 0 && lines[i][0] != '#' &&
           lines[i][0] != '|' && lines[i].rfind("```", 0) != 0 && !IsListItem(lines[i], &ordered, &at)) {
      para += (para.empty() ? "" : " ") + Trim(lines[i]);
      ++i;
    }
    out += "<p>" + Inline(para) + "</p>\n";
  }
  return out;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fputs("usage: user_guide OUT.htm FILE.md...\n", stderr);
    return 2;
  }
  std::string body, contents;
  for (int a = 2; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "user_guide: cannot read %s\n", argv[a]);
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first file is argument 2 and becomes chapter "c1". The contents grow across all files.
    body += "<section>\n" + Convert("c" + std::to_string(a - 1), text, &contents) + "</section>\n";
  }
  const std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Kestrel user guide</title>\n"
      "<style>\nbody { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; line-height: 1.4; }\n"
      "pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }\ncode { font-family: monospace; }\n"
      "table { border-collapse: collapse; }\ntd, th { border: 1px solid #ccc; padding: 0.2em 0.5em; vertical-align: top; }\n"
      "img { max-width: 100%; }\nli.h2 { margin-left: 1.5em; }\nsection { border-top: 1px solid #888; }\n</style>\n"
      "</head>\n<body>\n<nav>\n<ul>\n" +
      contents + "</ul>\n</nav>\n" + body + "</body>\n</html>\n";
  // Opened only after every input was read, so an unreadable file leaves an existing guide as it
  // was.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << page;
  // Closing flushes the buffer, so a late write error shows in the check that follows.
  out.close();
  if (!out) {
    std::fprintf(stderr, "user_guide: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
