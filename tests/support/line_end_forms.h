/** @file The forms a text file's lines may end in, for the tests of every program that reads and writes kz.cfg. */
#pragma once

#include <string>
#include <vector>

namespace testsupport {

/** Lines ended by end, the file begun by mark (a UTF-8 byte-order mark, or nothing). */
struct LineEndForm {
    const char* label;
    std::string mark, end;
};

/** CR alone, LF, CR LF, and CR LF after a byte-order mark. */
inline const std::vector<LineEndForm>& LineEndForms()
{
    static const std::vector<LineEndForm> forms = {
        {"CR alone", "", "\r"}, {"LF", "", "\n"}, {"CR LF", "", "\r\n"}, {"a byte-order mark", "\xEF\xBB\xBF", "\r\n"}};
    return forms;
}

} // namespace testsupport
