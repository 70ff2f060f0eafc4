/** @file One line of kz.cfg read into key and value, and the file held as its lines for rewriting. */
#include "client/core/config_line.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

size_t skipBlanks(std::string_view text, size_t at)
{
    while (at < text.size() && isBlank(text[at])) ++at;
    return at;
}

/** A line without its line end. */
std::string_view body(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

} // namespace

size_t ConfigLineEndAt(std::string_view text, size_t pos)
{
    const size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) return text.size();
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return end + 2;
    return end + 1;
}

ConfigLine ReadConfigLine(std::string_view line)
{
    line = body(line);
    // A byte-order mark before the first line is no part of its key.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    const size_t keyStart = skipBlanks(line, 0);
    size_t keyEnd = keyStart;
    while (keyEnd < line.size() && !isBlank(line[keyEnd]) && line[keyEnd] != '=') ++keyEnd;
    if (keyEnd == keyStart) return {};
    size_t at = skipBlanks(line, keyEnd);
    if (at < line.size() && line[at] == '=') at = skipBlanks(line, at + 1);
    size_t valueEnd = at;
    while (valueEnd < line.size() && line[valueEnd] != '\t' && line[valueEnd] != '\r' && line[valueEnd] != '\n')
        ++valueEnd;
    while (valueEnd > at && line[valueEnd - 1] == ' ') --valueEnd;
    return {line.substr(keyStart, keyEnd - keyStart), line.substr(at, valueEnd - at)};
}

bool ConfigKeysEqual(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

ConfigFileText::ConfigFileText(std::string_view bytes)
{
    // A byte-order mark stays at the head of the file, whatever becomes of its first line.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        mark_ = bytes.substr(0, 3);
        bytes.remove_prefix(3);
    }
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t end = ConfigLineEndAt(bytes, pos);
        lines_.emplace_back(bytes.substr(pos, end - pos));
        pos = end;
    }
    if (!lines_.empty()) {
        const std::string& first = lines_.front();
#if defined(__GNUC__) && !defined(__clang__)
        // GCC 12 at -O3 takes std::string's assignment of a short literal for a copy of more than
        // 2^63 bytes that may overlap itself (-Wrestrict inside basic_string::_M_replace): a false alarm.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
        if (first.ends_with("\r\n")) lineEnd_ = "\r\n";
        else if (first.ends_with('\n')) lineEnd_ = "\n";
        else if (first.ends_with('\r')) lineEnd_ = "\r";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
}

std::string ConfigFileText::bytes() const
{
    std::string out = mark_;
    for (const std::string& line : lines_) out += line;
    return out;
}

std::optional<std::string> ConfigFileText::value(std::string_view key) const
{
    std::optional<std::string> found;
    for (const std::string& line : lines_) {
        const ConfigLine read = ReadConfigLine(line);
        if (ConfigKeysEqual(read.key, key)) found = std::string(read.value);
    }
    return found;
}

size_t ConfigFileText::count(std::string_view key) const
{
    size_t n = 0;
    for (const std::string& line : lines_)
        if (ConfigKeysEqual(ReadConfigLine(line).key, key)) ++n;
    return n;
}

std::string ConfigFileText::newLine(std::string_view name, std::string_view value) const
{
    // A value never spans lines: a line break in it would write a second directive.
    value = value.substr(0, value.find_first_of("\r\n"));
    return std::string(name) + "=" + std::string(value) + lineEnd_;
}

void ConfigFileText::endLastLine()
{
    // Appending right after a last line without its line end would glue the two together.
    if (!lines_.empty() && !lines_.back().ends_with('\n') && !lines_.back().ends_with('\r')) lines_.back() += lineEnd_;
}

void ConfigFileText::set(std::string_view name, std::string_view value)
{
    size_t last = lines_.size();
    for (size_t i = 0; i < lines_.size(); ++i)
        if (ConfigKeysEqual(ReadConfigLine(lines_[i]).key, name)) last = i;
    if (last == lines_.size()) {
        endLastLine();
        lines_.push_back(newLine(name, value));
        return;
    }
    const std::string wanted = newLine(name, value);
    // A line that already says so stays as the player wrote it.
    if (ReadConfigLine(lines_[last]).value != ReadConfigLine(wanted).value) {
        const std::string_view old = lines_[last];
        const std::string end = old.ends_with("\r\n") ? "\r\n" : old.ends_with('\n') ? "\n"
                                : old.ends_with('\r') ? "\r" : "";
        lines_[last] = wanted.substr(0, wanted.size() - lineEnd_.size()) + end;
    }
    std::vector<std::string> kept;
    kept.reserve(lines_.size());
    for (size_t i = 0; i < lines_.size(); ++i)
        if (i == last || !ConfigKeysEqual(ReadConfigLine(lines_[i]).key, name)) kept.push_back(std::move(lines_[i]));
    lines_ = std::move(kept);
}

void ConfigFileText::add(std::string_view name, std::string_view value)
{
    const std::string wanted = newLine(name, value);
    const std::string_view wantedValue = ReadConfigLine(wanted).value;
    for (const std::string& line : lines_) {
        const ConfigLine read = ReadConfigLine(line);
        if (ConfigKeysEqual(read.key, name) && read.value == wantedValue) return;
    }
    endLastLine();
    lines_.push_back(wanted);
}

void ConfigFileText::remove(std::string_view key)
{
    removeIf([&](std::string_view lineKey, std::string_view) { return ConfigKeysEqual(lineKey, key); });
}

void ConfigFileText::removeIf(const std::function<bool(std::string_view key, std::string_view line)>& drop)
{
    std::vector<std::string> kept;
    kept.reserve(lines_.size());
    for (std::string& line : lines_)
        if (!drop(ReadConfigLine(line).key, line)) kept.push_back(std::move(line));
    lines_ = std::move(kept);
}

void ConfigFileText::dropTrailingEmptyLines()
{
    while (!lines_.empty() && body(lines_.back()).empty()) lines_.pop_back();
}

void ConfigFileText::append(std::string_view text)
{
    endLastLine();
    lines_.push_back(std::string(text) + lineEnd_);
}
