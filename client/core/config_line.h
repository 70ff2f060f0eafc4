/** @file One line of kz.cfg read into key and value, and the file held as its lines for rewriting. */
#pragma once

// Built as the library client_config_line, which needs nothing else of the client: the tools'
// tests link it to read kz.cfg exactly as the client does.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** The key and value of one line; both empty when the line holds no key. */
struct ConfigLine {
    std::string_view key;
    std::string_view value;
};

/**
 * Reads one line (with or without its line end). Blanks and tabs before the key are skipped;
 * the key runs to the first blank, tab or "=". After it come blanks and tabs, at most one "=",
 * then blanks and tabs; the value is the rest up to a tab, CR or LF, without the blanks at its
 * end. So "Sound=on ", "Sound = on", "Sound\t=on" and "Sound on" all give the value "on", and
 * "AcctLastName=Van Dyke" keeps its blank.
 */
ConfigLine ReadConfigLine(std::string_view line);

/**
 * Where the line starting at pos ends, past its line end: LF, CR LF, or a CR alone (a file of
 * CR-ended lines is as many lines to reader and writer); the text's size for a last line
 * without one.
 */
size_t ConfigLineEndAt(std::string_view text, size_t pos);

/** Equality ignoring the case of A-Z, as keys compare. */
bool ConfigKeysEqual(std::string_view a, std::string_view b);

/**
 * The file as its lines, for writing it back: every line is held byte for byte with its own
 * line end (LF, CR LF, or none on a last line), so what a change does not touch is written as
 * it was read. A line written anew ends as the file's first line does (CR LF when it has none).
 * A byte-order mark the file begins with is kept at its head and is no part of the first line.
 */
class ConfigFileText {
public:
    explicit ConfigFileText(std::string_view bytes);

    /** The lines, each with its line end. */
    const std::vector<std::string>& lines() const { return lines_; }
    /** The whole file. */
    std::string bytes() const;
    /** The line end new lines take. */
    const std::string& lineEnd() const { return lineEnd_; }

    /** The value of the last line of that key (the one a reader keeps), or nullopt. */
    std::optional<std::string> value(std::string_view key) const;
    /** How many lines that key has. */
    size_t count(std::string_view key) const;

    /**
     * Gives a single-value key one line "name=value": the last line of the key becomes it
     * (unless it already reads that value, when it stays as written) and the key's other lines
     * go; without a line of the key, the line is appended. The value is cut at a line break.
     */
    void set(std::string_view name, std::string_view value);
    /** Adds a line "name=value" to a list key unless a line of that key already reads that value. */
    void add(std::string_view name, std::string_view value);
    /** Removes every line of that key. */
    void remove(std::string_view key);
    /** Removes every line for which drop(line's key, line) holds. */
    void removeIf(const std::function<bool(std::string_view key, std::string_view line)>& drop);
    /** Removes the empty lines at the end of the file. */
    void dropTrailingEmptyLines();
    /** Appends a line (given without its line end). */
    void append(std::string_view text);

private:
    std::string newLine(std::string_view name, std::string_view value) const;
    void endLastLine();

    std::vector<std::string> lines_;
    std::string lineEnd_ = "\r\n";
    std::string mark_; // a UTF-8 byte-order mark the file began with
};
