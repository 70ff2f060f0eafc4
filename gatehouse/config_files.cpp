/** @file What the launcher writes for the client. */
#include "gatehouse/config_files.h"

#include "platform/clock/clock.h"
#include "platform/forms/forms.h"

#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace gatehouse {

namespace {

constexpr std::string_view kEol = "\r\n";
constexpr std::string_view kCaption = "gatehouse";

bool isComment(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string_view::npos && line[first] == ';';
}

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/** The key of a line as the client reads it: after blanks and tabs, up to a blank, tab or "=". */
std::string_view lineKey(std::string_view line)
{
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    const size_t end = line.find_first_of(" \t=\r\f", start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

/** Whether the line's key is this one (given in lower case), in any case, as the client matches keys. */
bool hasKey(std::string_view line, std::string_view lowerKey)
{
    const std::string_view key = lineKey(line);
    if (key.size() != lowerKey.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i)
        if (lowerAscii(key[i]) != lowerKey[i])
            return false;
    return true;
}

/**
 * The lines the launcher writes itself at the end: any other line of these keys, in whatever case
 * or layout, is the same setting, and would keep another account's values in the file. A line
 * that merely holds one of the names inside its value is the user's.
 */
bool isAccountLine(std::string_view line)
{
    for (std::string_view key : {"savepassword", "acctid", "acctpassword", "rememberacctpw"})
        if (hasKey(line, key))
            return true;
    return false;
}

/**
 * A LoginServerFile line sends the client to another file than the login.cfg just written for
 * the account's server. The client takes the key in any case, so it is matched that way.
 */
bool isLoginFileLine(std::string_view line)
{
    return hasKey(line, "loginserverfile");
}

} // namespace

std::string LoginConfigText(const std::string& name, const std::string& ip, const std::string& port)
{
    std::string out = "; login.cfg file for the " + name + " server";
    out += kEol;
    out += "LoginServer=" + ip + "," + port;
    out += kEol;
    return out;
}

std::string RewriteKzConfig(const std::string& oldContent, const std::string& name, const std::string& account,
                            const std::string& encodedPassword)
{
    // A byte-order mark stays at the head of the file, where the client skips it; inside the
    // file it would become part of a key.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    std::string_view rest = oldContent;
    std::string out;
    if (rest.starts_with(kByteOrderMark)) {
        out = kByteOrderMark;
        rest.remove_prefix(kByteOrderMark.size());
    }
    out += "; KZ.CFG for the " + name + " server";
    out += kEol;
    while (!rest.empty()) {
        // A line ends at LF, CR LF, or a CR alone, as the client reads it.
        const size_t end = rest.find_first_of("\r\n");
        const std::string_view line = rest.substr(0, end);
        const size_t endLength = end == std::string_view::npos ? 0 : rest.substr(end, 2) == "\r\n" ? 2 : 1;
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + endLength);
        if (isComment(line) || isAccountLine(line) || isLoginFileLine(line))
            continue;
        out += line;
        out += kEol;
    }
    out += "SavePassword=on";
    out += kEol;
    out += "AcctID=" + account;
    out += kEol;
    out += "AcctPassword=" + encodedPassword;
    out += kEol;
    out += "RememberAcctPW=on";
    out += kEol;
    return out;
}

bool RealFileOps::rename(const std::string& from, const std::string& to, std::string& error)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (ec)
        error = ec.message();
    return !ec;
}

std::string BackupStamp(long long wallSeconds)
{
    const std::time_t t = static_cast<std::time_t>(wallSeconds);
    std::tm local{};
    if (const std::tm* tm = std::localtime(&t))
        local = *tm;
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return std::string(text, n);
}

bool ReplaceConfigFile(const std::string& temporary, const std::string& target, ReplaceContext& context)
{
    using platform::forms::MessageButtons;
    using platform::forms::MessageIcon;
    using platform::forms::MessageResult;

    std::string error;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        if (context.files.rename(temporary, target, error))
            return true;
        if (attempt < 5)
            context.clock.sleep(500);
    }

    std::string text = "An exception occured while moving files.\n\n" + error +
                       "\n\nThis typically is caused by the Talquin server having the file locked open.\n"
                       "Caliper tries to pause the Talquin server before doing this, but failed.\n";
    text += "Make sure Caliper is able to connect to the Talquin server with the Remote Console\n"
            "or pause the Talquin server manually before attempting a save.\n";
    text += "\n\nCaliper can attempt to rename the existing file, and move in the new file.\nWould you like to try this?";
    if (context.forms.messageBox(context.parent, text, std::string(kCaption), MessageButtons::YesNo,
                                 MessageIcon::Question) != MessageResult::Yes)
        return false;

    const std::string backup = target + "." + BackupStamp(context.clock.wallTime());
    bool moved = context.files.rename(target, backup, error);
    if (moved && !context.files.rename(temporary, target, error)) {
        // Never leave the client without its settings: put the old file back.
        std::string ignored;
        context.files.rename(backup, target, ignored);
        moved = false;
    }
    if (!moved) {
        context.forms.messageBox(context.parent, "Rename failed.", std::string(kCaption), MessageButtons::Ok,
                                 MessageIcon::Stop);
        return false;
    }
    context.forms.messageBox(context.parent,
                             "Rename was successful.  Tne backup file is now stored in\n" + backup +
                                 "\n\nYou may need to manually pause and resync your\nserver for the changes to take effect.",
                             std::string(kCaption), MessageButtons::Ok, MessageIcon::Information);
    return true;
}

} // namespace gatehouse
