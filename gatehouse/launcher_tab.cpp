/** @file The launcher's page: account handling and the launch of the client. */
#include "gatehouse/launcher_tab.h"

#include "gatehouse/password_codec.h"
#include "platform/clock/clock.h"
#include "platform/fs/path.h"
#include "platform/fs/shared_files.h"
#include "platform/instance/install_lock.h"
#include "platform/keystore/key_store.h"
#include "platform/process/process.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <span>
#include <system_error>

namespace gatehouse {

using platform::forms::ListBox;
using platform::forms::MessageButtons;
using platform::forms::MessageIcon;
using platform::forms::MessageResult;

namespace {

constexpr const char* kCaption = "gatehouse";

std::string accountKey(const std::string& name)
{
    return std::string(kAccountsKey) + "\\" + name;
}

/** Renames in one step (a file at to is replaced). */
bool moveFile(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

/** A regular file of sensible size only: a kz.cfg that is a device or pipe is not read without end. */
bool readWholeFile(const std::string& path, std::string& out)
{
    const auto bytes = platform::readWholeFile(path, platform::kMaxConfigFileBytes);
    if (!bytes)
        return false;
    out.assign(bytes->begin(), bytes->end());
    return true;
}

} // namespace

CLauncherTab::CLauncherTab(platform::forms::Window& window, platform::forms::Container& page,
                           GatehouseServices& services)
    : window_(window), services_(services)
{
    auto& columns = page.addRow();
    auto& accounts = columns.addGroup("Accounts");
    list_ = &accounts.addListBox("accounts");
    auto& listButtons = accounts.addRow();
    new_ = &listButtons.addButton("New");
    edit_ = &listButtons.addButton("Edit");
    delete_ = &listButtons.addButton("Delete");
    launch_ = &listButtons.addButton("Launch");

    auto& fields = columns.addGroup("");
    name_ = &fields.addEntry("Name");
    ip_ = &fields.addEntry("IP");
    port_ = &fields.addEntry("Port");
    account_ = &fields.addEntry("Account");
    password_ = &fields.addEntry("Password");
    password_->setPassword(true);
    auto& clientRow = fields.addRow();
    client_ = &clientRow.addEntry("Client");
    browse_ = &clientRow.addButton("Browse");
    auto& editButtons = fields.addRow();
    done_ = &editButtons.addButton("Done");
    cancel_ = &editButtons.addButton("Cancel");

    defaultClient_ = &page.addGroup("Default Client").addLabel("", "Default Client");

    list_->onSelectionChange([this] { OnSelchangeList(); });
    new_->onClick([this] { OnNew(); });
    edit_->onClick([this] { OnEdit(); });
    delete_->onClick([this] { OnDelete(); });
    launch_->onClick([this] { OnLaunch(); });
    browse_->onClick([this] { OnBrowse(); });
    done_->onClick([this] { OnDone(); });
    cancel_->onClick([this] { OnCancel(); });

    for (platform::forms::Button* b : {launch_, delete_, edit_, browse_, done_, cancel_})
        b->setEnabled(false);
    setFieldsEnabled(true, false);
}

void CLauncherTab::OnInitDialog()
{
    clientDirectory_.clear();
    if (auto path = services_.keys.getString(kClientInstallKey, "ExePath")) {
        // The folder part, separator kept; an install written on another system may use "\".
        const size_t cut = path->find_last_of("/\\");
        if (cut != std::string::npos)
            clientDirectory_ = path->substr(0, cut + 1);
    }
    defaultClient_->setText(clientDirectory_ + kClientProgram);
    for (const std::string& name : services_.keys.subKeys(kAccountsKey))
        list_->add(name);
}

void CLauncherTab::refresh()
{
    // Emptied first: a value that cannot be read must not leave the previous account's in its
    // field, where Launch would write it for this account's server.
    for (auto* e : {name_, ip_, port_, account_, password_, client_})
        e->setText("");
    readable_ = false;
    enableSelectionButtons();
    const int selected = list_->selected();
    if (selected == ListBox::kNone)
        return;
    const std::string name = list_->textAt(selected);
    const std::string key = accountKey(name);
    auto& keys = services_.keys;
    // The name stays, so Edit and Done can store the account again under it.
    name_->setText(name);
    if (!keys.keyExists(key)) {
        message("The account \"" + name +
                    "\" cannot be read: it is no longer in the key store. Edit the account to store it again.",
                MessageIcon::Exclamation);
        return;
    }
    // One reading of the store: another launcher's Done between separate reads would show (and
    // Launch would send) one account's password with another's name or server.
    static constexpr std::string_view kNames[] = {"Account", "IPAddress", "Password", "Port", "Client"};
    const auto values = keys.getStrings(key, kNames);
    const auto& account = values[0];
    const auto& ip = values[1];
    const auto& password = values[2];
    const auto& port = values[3];
    std::string missing;
    for (const auto& [value, label] : {std::pair{&account, "Account"}, std::pair{&ip, "IPAddress"},
                                       std::pair{&password, "Password"}, std::pair{&port, "Port"}}) {
        if (!value->has_value())
            missing += (missing.empty() ? "" : ", ") + std::string(label);
    }
    if (!missing.empty()) {
        message("The account \"" + name + "\" cannot be read: its stored " + missing +
                    " is missing or damaged. Edit the account to store it again.",
                MessageIcon::Exclamation);
        return;
    }
    account_->setText(*account);
    ip_->setText(*ip);
    password_->setText(ScramblePassword(*password));
    port_->setText(*port);
    client_->setText(values[4].value_or(""));
    readable_ = true;
    enableSelectionButtons();
}

bool CLauncherTab::unreadableByTheClient(const std::string& name, const std::string& ip, const std::string& port,
                                         const std::string& account, const std::string& password)
{
    // A line break would start a line of the text's own in kz.cfg or login.cfg. The account is
    // written as typed, and the client ends a value at a tab and drops the blanks around it, so
    // such an account would not be sent as typed (the password is written encoded).
    const auto breaksLines = [](const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; };
    std::string refusal;
    if (breaksLines(account) || account.find('\t') != std::string::npos ||
        (!account.empty() && (account.front() == ' ' || account.back() == ' '))) {
        refusal = "The account name cannot hold a tab or a line break, nor begin or end with a blank: the client "
                  "would not read it as typed.";
    } else {
        for (const auto& [text, label] : {std::pair{&name, "name"}, std::pair{&ip, "IP"}, std::pair{&port, "Port"}})
            if (refusal.empty() && breaksLines(*text))
                refusal = std::string("The ") + label + " cannot hold a line break.";
    }
    // The client takes the server as "address,port": a blank, a tab or a comma in the address, or
    // a port that is no number, sends it nowhere.
    if (refusal.empty() &&
        (ip.empty() || std::any_of(ip.begin(), ip.end(), [](char c) {
             const auto u = static_cast<unsigned char>(c);
             return u <= ' ' || u >= 0x7F || c == ',';
         }))) {
        refusal = "The IP must be the server's address or host name alone, without blanks, tabs or commas: the "
                  "client could not reach \"" + ip + "\".";
    }
    if (refusal.empty()) {
        const bool digits = !port.empty() && port.size() <= 5 &&
                            std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(port) < 1 || std::stoi(port) > 65535)
            refusal = "The Port must be a number from 1 to 65535, without blanks: the client could not reach \"" +
                      port + "\".";
    }
    // The client's login field holds one byte per character: what it cannot type, it cannot send.
    if (refusal.empty()) {
        for (const auto& [text, label] : {std::pair{&account, "account name"}, std::pair{&password, "password"}})
            if (refusal.empty() && !ClientLoginText(*text))
                refusal = std::string("The ") + label +
                          " holds a character the client's login screen cannot type (it takes letters, digits, "
                          "blanks and signs of the Latin-1 set, such as \"\u00E4\" or \"\u00DF\", and no tab).";
    }
    if (refusal.empty())
        return false;
    message(refusal, MessageIcon::Exclamation);
    return true;
}

bool CLauncherTab::tooLongForTheClient(const std::string& account, const std::string& password)
{
    // Counted in characters as the client holds them (one byte each), not in the bytes typed.
    const auto length = [](const std::string& text) { return ClientLoginText(text).value_or(text).size(); };
    const char* what = length(account) > kClientLoginTextLimit    ? "account name"
                       : length(password) > kClientLoginTextLimit ? "password"
                                                                  : nullptr;
    if (what == nullptr)
        return false;
    message(std::string("The ") + what + " is longer than the client can log in with: at most " +
                std::to_string(kClientLoginTextLimit) + " characters.",
            MessageIcon::Exclamation);
    return true;
}

void CLauncherTab::enableSelectionButtons()
{
    // Without a selection these would act on empty fields: Launch would write an empty server.
    const bool any = list_->selected() != ListBox::kNone;
    edit_->setEnabled(any);
    delete_->setEnabled(any);
    launch_->setEnabled(any && readable_);
}

void CLauncherTab::setFieldsEnabled(bool nameToo, bool enabled)
{
    if (nameToo)
        name_->setEnabled(enabled);
    for (auto* e : {ip_, port_, account_, password_, client_})
        e->setEnabled(enabled);
}

void CLauncherTab::message(const std::string& text, MessageIcon icon)
{
    services_.forms.messageBox(&window_, text, kCaption, MessageButtons::Ok, icon);
}

void CLauncherTab::OnSelchangeList()
{
    refresh();
}

void CLauncherTab::OnNew()
{
    list_->setSelected(ListBox::kNone);
    refresh();
    setFieldsEnabled(true, true);
    cancel_->setEnabled(true);
    done_->setEnabled(true);
    browse_->setEnabled(true);
    new_->setEnabled(false);
}

void CLauncherTab::OnEdit()
{
    setFieldsEnabled(false, true);
    cancel_->setEnabled(true);
    done_->setEnabled(true);
    browse_->setEnabled(true);
    for (platform::forms::Button* b : {new_, edit_, delete_, launch_})
        b->setEnabled(false);
    list_->setEnabled(false);
    editing_ = true;
}

void CLauncherTab::OnDone()
{
    // Refused on entry, with the fields still open: stored, it would fail at the server unexplained.
    if (unreadableByTheClient(name_->text(), ip_->text(), port_->text(), account_->text(), password_->text()) ||
        tooLongForTheClient(account_->text(), password_->text()))
        return;
    const std::string name = name_->text();
    const std::string account = account_->text();
    const std::string ip = ip_->text();
    const std::string port = port_->text();
    const std::string client = client_->text();
    list_->setEnabled(true);
    new_->setEnabled(true);
    enableSelectionButtons();
    const std::string scrambled = ScramblePassword(password_->text());

    if (!editing_) {
        // An empty name would be the accounts key itself, and a "\" would make a key below another.
        if (name.empty() || name.find('\\') != std::string::npos) {
            message("Please enter a name for this account (without \"\\\").", MessageIcon::Exclamation);
            return;
        }
        if (list_->find(name) != ListBox::kNone) {
            message("An account with this name already exists.  Please choose another name.",
                    MessageIcon::Exclamation);
            return;
        }
    }

    // The five values in one change of the store: a write that fails part way would leave one
    // account's name with another's password and server, which Launch would send together.
    const platform::NamedString values[] = {{"Account", account},
                                            {"IPAddress", ip},
                                            {"Password", scrambled},
                                            {"Port", port},
                                            {"Client", client}};
    // A new account is stored only when the store holds no account of its name (any case) as it
    // is now, not the list as it was read: another launcher window may have stored one since,
    // and a new one would replace it. Not stored, the account stays in the open fields, for Done
    // again or Cancel.
    bool taken = false;
    if (editing_ ? !services_.keys.setStrings(accountKey(name), values)
                 : !services_.keys.setStringsOfNewKey(accountKey(name), values, taken)) {
        if (taken)
            message("An account with this name already exists.  Please choose another name.",
                    MessageIcon::Exclamation);
        else
            message("Error saving this account in the registry.", MessageIcon::Stop);
        return;
    }
    if (!editing_)
        list_->setSelected(list_->add(name));

    editing_ = false;
    refresh();
    setFieldsEnabled(true, false);
    cancel_->setEnabled(false);
    done_->setEnabled(false);
    browse_->setEnabled(false);
    new_->setEnabled(true);
}

void CLauncherTab::OnCancel()
{
    refresh();
    setFieldsEnabled(true, false);
    cancel_->setEnabled(false);
    done_->setEnabled(false);
    browse_->setEnabled(false);
    editing_ = false;
    list_->setEnabled(true);
    new_->setEnabled(true);
    enableSelectionButtons();
}

void CLauncherTab::OnDelete()
{
    const int selected = list_->selected();
    if (selected == ListBox::kNone)
        return;
    const std::string name = list_->textAt(selected);
    if (services_.forms.messageBox(&window_, "Are you sure you wish to delete the account \"" + name + "\"?",
                                   kCaption, MessageButtons::OkCancel, MessageIcon::Question) != MessageResult::Ok)
        return;
    // Not removed and not there is removed already (by another launcher window), unless the store
    // cannot be read: then the account is still in it, unseen.
    if (!services_.keys.removeKey(accountKey(name)) &&
        (services_.keys.keyExists(accountKey(name)) || !services_.keys.readable())) {
        message("The account \"" + name +
                    "\" could not be removed: the key store could not be read or written, or the account's section "
                    "holds a line written by hand that the launcher cannot read and would lose. Mend or remove "
                    "that line in the key store file, then delete the account again.",
                MessageIcon::Stop);
        return;
    }
    list_->removeAt(selected);
    refresh();
}

void CLauncherTab::OnBrowse()
{
    std::error_code ec;
    const std::filesystem::path remembered = std::filesystem::current_path(ec);
    platform::forms::FileDialogOptions options;
    options.title = "Open";
    options.filters.push_back({"Executable Files", {}});
    if (auto path = services_.forms.openFile(&window_, options))
        client_->setText(*path);
    if (!ec)
        std::filesystem::current_path(remembered, ec);
}

void CLauncherTab::OnLaunch()
{
    const std::string name = name_->text();
    const std::string account = account_->text();
    const std::string port = port_->text();
    const std::string ip = ip_->text();
    const std::string password = password_->text();
    const std::string& dir = clientDirectory_;
    if (list_->selected() == ListBox::kNone || !readable_)
        return;
    // An account stored before these were checked.
    if (unreadableByTheClient(name, ip, port, account, password) || tooLongForTheClient(account, password))
        return;
    // Without a client folder the files would land in whatever folder the launcher was started
    // in, and no client is there to read them.
    if (dir.empty()) {
        std::fprintf(stderr, "gatehouse: the key store names no client folder (ExePath under %s)\n",
                     kClientInstallKey);
        message("Could not find the client's folder: the key store holds no ExePath for it.",
                MessageIcon::Exclamation);
        return;
    }

    // A client of this install that runs saves the account typed at its next login into kz.cfg,
    // beside the server of the login.cfg written here: the two files change only while no client
    // of the install runs, and a client starting meanwhile waits until both are written.
    platform::InstallLock::Refusal refusal = platform::InstallLock::Refusal::None;
    auto installLock = platform::InstallLock::takeForChange(dir, &refusal);
    if (!installLock) {
        const std::string lockFile = platform::InstallLock::lockFilePath(dir);
        std::fprintf(stderr, "gatehouse: %s %s\n",
                     refusal == platform::InstallLock::Refusal::ClientRuns ? "a client holds" : "could not lock",
                     lockFile.c_str());
        message(refusal == platform::InstallLock::Refusal::ClientRuns
                    ? "A client of this install is running (" + dir +
                          "). Close it first, then Launch: the running client would save its own account's "
                          "password beside this account's server."
                    : "Could not make the lock file " + lockFile + ", so the launcher cannot tell whether a client "
                          "of this install is running; nothing was written.",
                MessageIcon::Exclamation);
        return;
    }

    // Every program's change of kz.cfg and login.cfg runs under the install's file lock: the
    // settings editor's Save cannot put its read of kz.cfg (another account's lines) back
    // between this read and the two writes.
    auto filesLock = platform::FileChangeLock::take(dir);
    // A box waits for the user: it is shown once the change is over and its locks are let go, so
    // that no client's or settings editor's save waits on it.
    const auto tell = [&](const std::string& text, MessageIcon icon) {
        filesLock.reset();
        installLock.reset();
        message(text, icon);
    };

    // kz.cfg is read and its new content written aside before login.cfg changes: kz.cfg holds the
    // account launched before, and a login.cfg of this account's server beside it would have the
    // client send that account's password here. The two files change together or not at all.
    // A kz.cfg that is a link stays one: the file it leads to is the one replaced, from a
    // temporary file in that file's folder (a rename cannot carry it to another file system).
    const std::string named = dir + "kz.cfg";
    const std::string target = platform::followLinks(named).value_or(named);
    std::string old;
    if (!readWholeFile(target, old)) {
        std::fprintf(stderr, "gatehouse: could not open %s for reading\n", target.c_str());
        tell("Could not open kz.cfg file from reading.", MessageIcon::Exclamation);
        return;
    }

    // The new kz.cfg keeps the old one's permissions: it holds the password, and a file the user
    // made private stays so.
    std::error_code statError;
    const auto status = std::filesystem::status(target, statError);
    // A plain mode, not an optional one: GCC 12 takes an optional's empty value for an uninitialised one.
    const std::filesystem::perms mode =
        statError ? std::filesystem::perms::unknown : status.permissions() & std::filesystem::perms::all;
    const std::string temporary = target.substr(0, target.find_last_of('/') + 1) + "kz.caliper";
    const std::string clientAccount = ClientLoginText(account).value_or(account);
    const std::string clientPassword = ClientLoginText(password).value_or(password);
    const std::string content = RewriteKzConfig(old, name, clientAccount, EncodeConfigPassword(clientPassword));
    // Written whole or not at all (a temporary file cut short by a full disk must never replace
    // the client's settings), and with kz.cfg's mode from its first byte: it holds the password.
    const unsigned temporaryMode =
        mode == std::filesystem::perms::unknown ? 0600u : static_cast<unsigned>(mode);
    if (!platform::replaceFileWithMode(
            temporary, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
            temporaryMode)) {
        tell("Could not open temporary file for writing.", MessageIcon::Exclamation);
        return;
    }

    // login.cfg changes only in a way that can be undone whatever it held: the old file (readable
    // or not, of any size) is moved aside whole, the new one is written beside it and renamed into
    // place, and a failure from there moves the old one back. A login.cfg that is a link stays
    // one: the file it leads to is the one changed.
    const std::string loginNamed = dir + "login.cfg";
    const std::string login = platform::followLinks(loginNamed).value_or(loginNamed);
    const std::string loginFolder = login.substr(0, login.find_last_of('/') + 1);
    const std::string loginNew = loginFolder + "login.cfg.new";
    const std::string loginAside = loginFolder + "login.cfg.previous";
    std::error_code loginError;
    const auto loginType = std::filesystem::symlink_status(login, loginError).type();
    const bool loginExisted = loginType != std::filesystem::file_type::not_found;
    bool movedAside = false;
    const auto undo = [&] {
        std::remove(temporary.c_str());
        std::remove(loginNew.c_str());
        if (movedAside)
            moveFile(loginAside, login);
        else if (!loginExisted)
            std::remove(login.c_str());
    };
    // A login.cfg cut short (a full disk) would send the client to no server: it fails like one
    // that cannot be opened.
    const std::string loginText = LoginConfigText(name, ip, port);
    const bool written =
        (!loginExisted || loginType == std::filesystem::file_type::regular) &&
        platform::replaceFileAtomically(
            loginNew, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(loginText.data()), loginText.size()));
    if (written && loginExisted)
        movedAside = moveFile(login, loginAside);
    if (!written || (loginExisted && !movedAside) || !moveFile(loginNew, login)) {
        undo();
        tell("Could not open login.cfg file for writing.", MessageIcon::Exclamation);
        return;
    }

    ReplaceContext context{services_.files, services_.clock, services_.forms, &window_};
    if (!ReplaceConfigFile(temporary, target, context)) {
        undo();
        tell("Could not replace kz.cfg: the client was not started.", MessageIcon::Exclamation);
        return;
    }
    if (movedAside)
        std::remove(loginAside.c_str());

    std::string program = client_->text().empty() ? dir + kClientProgram : client_->text();
    if (program.find('/') == std::string::npos)
        program = "./" + program; // a bare name means the file in the client's folder, not a PATH search
    // The client runs on its own: a signal meant for the launcher's group does not end it, and
    // its end is collected at once, so an ended client does not linger beside the launcher.
    const auto started =
        services_.processes.spawn({program}, dir, platform::SpawnOptions{.newProcessGroup = true, .reapWhenEnded = true});
    if (!started) {
        std::fprintf(stderr, "gatehouse: could not start %s in %s\n", program.c_str(), dir.c_str());
        tell("Could not start the client program " + program + ".", MessageIcon::Exclamation);
    }
}

} // namespace gatehouse
