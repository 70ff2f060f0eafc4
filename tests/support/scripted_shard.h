/** @file A scripted shard on loopback: a login server and a game server that answer from a table of steps and check what the client sends. */
#pragma once

#include "tests/support/loopback_server.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The shard is written from the protocol, apart from the client's code: it answers from its own
// table of steps and its own reading of the install's map, and it records every client packet
// that breaks the protocol in failures(). A test (or the development program) calls pump() in
// a loop beside the client's poll; nothing blocks for long.

namespace testsupport {

/** Big-endian packet assembly for the server side. */
class ServerPacket {
public:
    explicit ServerPacket(uint8_t id) : id_(id) {}
    ServerPacket& u8(uint32_t value);
    ServerPacket& u16(uint32_t value);
    ServerPacket& u32(uint32_t value);
    /** A text in a field of `width` bytes, zero-padded (cut to the field). */
    ServerPacket& text(const std::string& value, size_t width);
    /** A text and its terminator. */
    ServerPacket& text0(const std::string& value);
    ServerPacket& bytes(const Bytes& value);
    /** The packet with its header (a variable id gets its length). */
    Bytes done() const { return MakePacket(id_, body_); }

private:
    uint8_t id_;
    Bytes body_;
};

/** One object the shard places in the world after the login confirm. */
struct ShardObject {
    uint32_t serial = 0;
    uint16_t graphic = 0;
    uint16_t x = 0, y = 0;
    uint16_t hue = 0;
    uint16_t amount = 1;
    /** A mobile (sent with 0x78) instead of an item (0x1A). */
    bool mobile = false;
    /** What a click on it (0x09) answers: the name shown over it. */
    std::string name;
    /** Items carried: worn on a layer (mobiles), or put into this item with 0x25. */
    struct Content {
        uint32_t serial = 0;
        uint16_t graphic = 0;
        uint8_t layer = 0;
        uint16_t x = 0, y = 0;
        uint16_t amount = 1;
        uint16_t hue = 0;
        std::string name;
    };
    std::vector<Content> contents;
};

/** What the shard serves. Defaults: one account, two shards, one character, the player at 30, 24. */
struct ShardSettings {
    std::string account = "tester";
    std::string password = "secret";
    struct Shard {
        std::string name;
        int8_t timeZone = 0;
    };
    std::vector<Shard> shards = {{"Brindle", 0}, {"Farwater", 0}};
    std::vector<std::string> characters = {"Tessa"};
    /**
     * The password of each listed character, by slot (none or empty: she asks for none): the list
     * names it, and the client asks for it before her play (which carries no password).
     */
    std::vector<std::string> characterPasswords;
    /** A start city; a character made there starts on its cell (0, 0: the start cell below). */
    struct City {
        std::string city, area;
        uint16_t x = 0, y = 0;
    };
    std::vector<City> cities = {{"Brindle", "The Green", 30, 24}, {"Farwater", "The Docks", 40, 22}};
    /** The key the relay hands over; the game connection's seed must be it. */
    uint32_t relayKey = 0x5EED1234;
    /** Relay to the login server's own address and port: the client reuses its connection. */
    bool relayToLoginServer = false;
    /** When set, every account login is refused with this reason (0x82). */
    int refuseLogin = -1;
    /**
     * When set, every shard choice is answered with these packets instead of the relay (a relay to
     * no address: the shard is full; a popup message), and may be made again.
     */
    std::vector<std::vector<uint8_t>> shardChoiceAnswer;

    uint32_t playerSerial = 0x00000101;
    uint16_t body = 400;
    /** How the player looks: skin hue, and the hair and clothes it wears (graphic 0: not worn). */
    struct Looks {
        uint16_t skinHue = 0x83EA;
        uint16_t hair = 0x203B, hairHue = 0;
        uint16_t beard = 0, beardHue = 0;
        uint16_t shirt = 0x1517, shirtHue = 0;
        uint16_t pants = 0x152E, pantsHue = 0;
        /** A light held in the hand (layer 2), such as a lit torch. */
        uint16_t heldLight = 0;
    };
    /** The looks of the ready-made characters; a character made on the shard has its own. */
    Looks looks;
    uint16_t startX = 30, startY = 24;
    uint8_t startDirection = 0;
    /** The world's light level sent as the player enters (0x4F): 0 daylight, up to 31 black. */
    uint8_t lightLevel = 0;
    std::vector<ShardObject> objects;
    /** Cells the shard refuses to enter (besides impassable land and the map's edge). */
    std::set<std::pair<uint16_t, uint16_t>> blocked;
    /** The install whose map0.mul and tiledata.mul give heights and impassable land; empty: a flat open map. */
    std::string installFolder;
    /** A mobile of the objects that answers every line the player says ("name: " and the line); 0: none. */
    uint32_t answeringMobile = 0;
    std::string answeringName = "Bram";
    /** A war-mode request (0x72) is granted: the shard sends it back, fighting style and all, as its answer. */
    bool grantsWarMode = false;
    /**
     * A vendor among the objects (a mobile wearing its shop containers on layers 26 and 27; 0:
     * none). A double click on it or a line with "buy" opens its shop; a line with "sell" offers
     * what it buys from the backpack `purchasesInto`; bought goods go into that backpack.
     */
    uint32_t vendor = 0;
    uint32_t vendorGoods = 0, vendorBought = 0;
    struct Good {
        uint32_t serial = 0;
        uint16_t graphic = 0;
        uint16_t amount = 1;
        uint32_t price = 0;
        std::string name;
    };
    std::vector<Good> stock;
    /** What the vendor buys: a graphic and the price it pays for one. */
    std::vector<std::pair<uint16_t, uint16_t>> buys;
    uint32_t purchasesInto = 0;
    /** The player's gold, sent in the player's status and kept through buying and selling. */
    uint32_t gold = 0;
    /**
     * The player's status as every status answer sends it (with `gold`): hit points, strength,
     * dexterity, intelligence, stamina, mana, armour and weight.
     */
    struct Status {
        uint16_t hits = 52, maxHits = 60;
        uint16_t str = 45, dex = 35, intel = 20;
        uint16_t stamina = 48, maxStamina = 50, mana = 18, maxMana = 20;
        uint16_t armor = 12, weight = 90;
    } status;
    /**
     * A mobile of the objects the player trades with (0: none): a line with "trade", or an item
     * dropped on it, opens a trade in which it offers an item; it accepts once the player has.
     */
    uint32_t tradingMobile = 0;
    /**
     * The trading mobile does not accept after the player: it accepts when the test calls
     * tradePartnerAccepts(), and the goods change hands then if the player's accept still stands
     * (as a server that keeps an accept through a change of the offers would).
     */
    bool tradePartnerWaits = false;
    /** Once the game connection ends, the shard waits for the next login (the development program). */
    bool serveAgain = false;
    /**
     * The second shard of the list has a game server and a world of its own (its player starts in
     * the second city): picking it relays there, and an account login on a second connection
     * while the player is in the world (a shard opened beside the first) gets the shard list and
     * the relay, so the client can hold both shards and switch between them.
     */
    bool serveSecondShard = false;
    /** Only the game server's half of the script: the second shard's own server. */
    bool gameOnly = false;
    /**
     * The mobile windows are served (AddMobileWindowExtras): a status request (0x34 type 4) is
     * answered with the mobile's status (0x11); a party add asks for a target and the targeted
     * mobile joins at once, a leave ends the party; the words "point", "point off", "fight" and
     * "invite" said by the player show or hide a pointer arrow, name the other character as the
     * combatant, and invite the player into the other character's party.
     */
    bool mobileWindows = false;
    /**
     * Chat is served (AddChatService): the feature flags (0xB9) offer chat; an open-chat request
     * (0xB5) opens the chat window under the character's name with two conferences, "Brindle
     * Square" and "Guild Hall" (password "guild"); the chat commands (0xB3) join ('b'), create
     * ('c'), say ('a', answered by the other character), emote ('e'), list who is there ('h') and
     * leave ('q'); 'X' ends chat. A party message (0xBF 6, operation 3 or 4) comes back to the
     * party with the other member's answer. A help text request (0xB6) for a known object is
     * answered with a help text (0xB7) naming it.
     */
    bool chat = false;
    /**
     * A mobile of the objects the player may rename (0: none; AddRenamableMobile): its status
     * (0x11) carries the rename flag, and a rename request (0x75) for it gives it the new name
     * and sends its status again.
     */
    uint32_t renamableMobile = 0;
    /**
     * A greeting card given (0xBB) goes on to the message service, as a game server passes it on:
     * called with the receiving mobile's serial (unset: the packet is only recorded).
     */
    std::function<void(uint32_t mobile)> greetingCards;
    /**
     * Books and spells are served (AddBookExtras): the backpack holds a book the player writes in
     * (sent whole; written pages and titles are kept), a book of tales read page by page (its
     * pages sent as asked for) and a spellbook with a few spells; a cast (0x12 type 39 from the
     * book, 86 from an icon) is answered with an effect on the player and a sound.
     */
    bool booksAndSpells = false;
    /**
     * The column windows are served (AddColumnWindowExtras): a tip request (0xA7) is answered
     * with the tip of the shard asked (0xA6; the client asks at login while ShowTips is on), a bulletin
     * board among the objects whose messages (items inside it) are listed when it is used, sent
     * on request and joined by the player's posts, and the profiles (0xB8) of the player, whose
     * text the player may change, and of the other characters.
     */
    bool columnWindows = false;
    /**
     * The game windows are served (AddGameWindowExtras): the words "pick", "choose", "ask" and
     * "ask number" said by the player bring an object picker, a string picker or a text query
     * (text or number), and the shard says back what was answered; a map item beside the player
     * opens its course (0x90) when used and grants editing it (0x56 action 6 answered with 7); the
     * help request (0x9B) is answered with a menu of help topics, and the topic chosen is named back.
     */
    bool gameWindows = false;
    /**
     * Item properties are served (AddItemPropertyExtras): a click on an item the shard keeps is
     * answered with its property list (0xBF 0x10), whose window's title names it, instead of its
     * name as a label; an item the title table does not name ("an item") gets its label as well.
     */
    bool itemProperties = false;
    /**
     * The game master's page queue is served (AddPageQueueExtras): "pages" said by the player is
     * answered with the queue's count (0xCB), "page" with a call of the other character (0xC3),
     * "page farwater" with a call from the other shard and "page none" with an empty queue; the
     * page menu's speech and text commands are answered with a system line.
     */
    bool pageQueue = false;
    /**
     * The player's skills are served (AddSkillExtras): a skills request (0x34 type 5) is answered
     * with the list of a dozen skills with their locks (0x3A type 0); a lock change (0x3A) is kept
     * and sent back as that skill's change; a use (0x12 type 36) raises the skill by 0.1.
     */
    bool skills = false;
    /** Ports to listen on; 0 takes a free one. */
    uint16_t loginPort = 0;
    uint16_t gamePort = 0;
};

/** The objects a fresh shard places: a backpack with a few items and a stack of coins, a lamp, a mobile wearing a shirt. */
std::vector<ShardObject> DefaultShardObjects(const ShardSettings& settings);
/**
 * Adds a vendor near the player start (its stock: bottles and gems; it buys gems and bottles),
 * 500 gold for the player, and makes the other character of the default objects the trading
 * partner. Call after the objects are set.
 */
void AddShardVendor(ShardSettings& settings);
/** The cloak DefaultShardObjects' backpack holds when the mobile windows are tried: worn on layer 20. */
inline constexpr uint32_t kShardCloak = 0x40000007;
/** Puts a cloak (a wearable the player does not wear) into the default backpack, for the paperdoll. */
void AddMobileWindowExtras(ShardSettings& settings);
/** Serves chat and party lines (ShardSettings::chat). */
void AddChatService(ShardSettings& settings);
/** Makes the other character of DefaultShardObjects renamable from its status bar (as a pet is). */
void AddRenamableMobile(ShardSettings& settings);
/** The books and the spellbook AddBookExtras puts into the default backpack. */
inline constexpr uint32_t kShardWritableBook = 0x40000031, kShardTalesBook = 0x40000032, kShardSpellbook = 0x40000033;
/** The spells the shard's spellbook holds. */
inline constexpr uint16_t kShardSpells[] = {1, 4, 11, 29, 35};
/** Puts two books and a spellbook into the default backpack and serves them. */
void AddBookExtras(ShardSettings& settings);
/** The bulletin board AddColumnWindowExtras places (two cells west of the player) and its first messages. */
inline constexpr uint32_t kShardBoard = 0x40000050, kShardBoardFirstPost = 0x40000051;
/** One of the board's first messages: a thread start (parent 0) or a reply, its body in lines. */
struct ShardBoardPost {
    uint32_t serial, parent;
    const char* poster;
    const char* subject;
    std::vector<const char*> lines;
};
/** The board's first messages: a thread with a reply, and a second thread. */
const std::vector<ShardBoardPost>& ShardFirstBoardPosts();
/** Serves the tip, the bulletin board with three messages in two threads, and the profiles. */
void AddColumnWindowExtras(ShardSettings& settings);
/** One picture of the shard's object picker. */
struct ShardPickerChoice {
    uint16_t graphic;
    uint16_t hue;
    const char* name;
};
/** What the object picker offers ("pick"): the sample's gem, bottle and coins. */
inline constexpr ShardPickerChoice kShardObjectChoices[] = {{0x0F10, 0, "a gem"}, {0x0F0E, 0, "a bottle"}, {0x0EED, 0, "gold coins"}};
/** The hue of the red gem the other character offers in a trade: a red of the sample's hue table. */
inline constexpr uint16_t kShardRedGemHue = 901;
/** The serial and ids of the shard's picker menus and text query. */
inline constexpr uint32_t kShardPickerMenu = 0x40000A01, kShardQuery = 0x40000A02;
inline constexpr uint16_t kShardObjectMenuId = 11, kShardStringMenuId = 12, kShardHelpMenuId = 13;
/** The map item AddGameWindowExtras lays beside the player: used, its course opens. */
inline constexpr uint32_t kShardMap = 0x40000A03;
/** Offers the picker menus and the text query on request (see ShardSettings::gameWindows). */
void AddGameWindowExtras(ShardSettings& settings);
/** The skills AddSkillExtras serves: one for each skill the sample install names. */
inline constexpr size_t kShardSkills = 12;
/** Serves the player's skills, their locks and their use. */
void AddSkillExtras(ShardSettings& settings);
/**
 * The shard of the checks that play one session after another in a run: the default objects, a
 * vendor, chat, skills, the books, the column windows and the game windows, serving one login
 * after another. With `secondShard` it lists a second shard with a server of its own, and the
 * player has the game master's body, which may open it beside the first (`.con`).
 */
ShardSettings SessionShardSettings(bool secondShard = false);

/** The default objects, a second shard listed with a server of its own, and the game master's body
 * that may open it beside the first (`.con`). */
ShardSettings GameMasterWithSecondShard();
/**
 * The numbered texts of the item property lists: the titles from 1042000 (a backpack, a bottle, a
 * gem, gold coins, a cloak, an item) and the property names from 1042010 (weight, contents,
 * blessed); the sample install writes them.
 */
inline constexpr uint32_t kShardItemTitles = 1042000, kShardItemProperties = 1042010;
/** Serves item properties: the backpack lists its contents, the bottle its crafter, the gem is unidentified. */
void AddItemPropertyExtras(ShardSettings& settings);
/** Serves the page queue on request (ShardSettings::pageQueue). */
void AddPageQueueExtras(ShardSettings& settings);

class ScriptedShard {
public:
    enum class Role { Login, Game };

    /**
     * One step of the script: waits for a client packet of id `expect` on the connection of its
     * role (a negative id: runs as soon as it is reached) and answers with the packets `answer`
     * returns. Steps run in order; a packet that a later step of the same role expects, arriving
     * before its step, is a failure.
     */
    struct Step {
        std::string name;
        Role role = Role::Game;
        int expect = -1;
        std::function<std::vector<Bytes>(ScriptedShard& shard, const Bytes& packet)> answer;
    };

    explicit ScriptedShard(ShardSettings settings = {});
    ~ScriptedShard();
    ScriptedShard(const ScriptedShard&) = delete;
    ScriptedShard& operator=(const ScriptedShard&) = delete;

    uint16_t loginPort() const { return login_.port(); }
    uint16_t gamePort() const { return game_.port(); }
    const ShardSettings& settings() const { return settings_; }
    /** The account the next logins must give (another account in the same run). */
    void setAccount(std::string account) { settings_.account = std::move(account); }
    /**
     * The characters the next character lists name. An account left without any makes one: a
     * script already started over for the next login takes the create request in the play's place.
     */
    void setCharacters(std::vector<std::string> characters);
    /** The character passwords the next character lists name (ShardSettings::characterPasswords). */
    void setCharacterPasswords(std::vector<std::string> passwords) { settings_.characterPasswords = std::move(passwords); }

    /** One round: accepts and seeds connections, reads, runs the script and the standing answers, writes. */
    void pump();
    /**
     * Blocks until a connection or a listener has work for pump() (data, a peer's close, room
     * for queued bytes, a client connecting), a signal arrives, or timeoutMs passed.
     */
    void waitForActivity(int timeoutMs);

    /** The default script: account login to the end of the enter-world packets. */
    static std::vector<Step> DefaultScript();
    /**
     * The step that takes a new character (0x00, 104 bytes) in place of the play request, for an
     * account without characters: the character joins the account and enters the world.
     */
    static Step CreateCharacterStep();
    /** The new characters the shard accepted, by name, in order. */
    const std::vector<std::string>& created() const { return created_; }
    /** The character in the world (or the last one played); empty before the first. */
    const std::string& playing() const { return playing_; }
    /** The serials of the hair, beard, shirt, pants and held light the player wears. */
    static constexpr uint32_t kPlayerHair = 0x40000F01, kPlayerBeard = 0x40000F02, kPlayerShirt = 0x40000F03,
                              kPlayerPants = 0x40000F04, kPlayerHeldLight = 0x40000F05;
    /** Adds steps at the end of the script. */
    void append(std::vector<Step> steps);
    /** Adds steps right after the named one (at the end when no step has that name). */
    void insertAfter(const std::string& name, std::vector<Step> steps);
    /** The step that has not run yet ("" once the script is done). */
    std::string nextStep() const;
    bool scriptDone() const { return steps_.empty(); }
    /** The steps that have run, by name, in order. */
    const std::vector<std::string>& stepsRun() const { return stepsRun_; }
    /** How often the named step has run over the shard's life (every login it served, not only the current one). */
    int timesRun(const std::string& step) const
    {
        const auto found = timesRun_.find(step);
        return found == timesRun_.end() ? 0 : found->second;
    }
    /** Keeps the running step for another packet (a refused login may be tried again). */
    void repeatStep() { repeat_ = true; }

    /** Queues packets on a role's connection outside the script. */
    void send(Role role, const std::vector<Bytes>& packets);
    /** Ends the game connection in order, as a shard that goes away does. */
    void closeGame();
    /** Every client packet read, with its role, oldest first. */
    const std::vector<std::pair<Role, Bytes>>& received() const { return received_; }
    /** What the client sent that the protocol does not allow; empty while all is well. */
    const std::vector<std::string>& failures() const { return failures_; }
    void fail(const std::string& what) { failures_.push_back(what); }

    /** The player as the shard sees it. */
    uint16_t playerX() const { return x_; }
    uint16_t playerY() const { return y_; }
    int8_t playerZ() const { return z_; }
    int stepsAccepted() const { return accepted_; }
    int stepsRejected() const { return rejected_; }
    int speechEchoed() const { return echoed_; }
    /** The player's gold as the shard keeps it. */
    uint32_t gold() const { return gold_; }
    /** Orders the vendor carried out (buy and sell), trades completed and trades cancelled. */
    int ordersFilled() const { return ordersFilled_; }
    int tradesCompleted() const { return tradesCompleted_; }
    int tradesCancelled() const { return tradesCancelled_; }
    /** The board's messages by subject, oldest first, and the player's profile text as the shard keeps it. */
    std::vector<std::string> boardSubjects() const;
    const std::u16string& profileText() const { return profile_; }
    /** The serials of the open trade's containers (0 when no trade is open). */
    uint32_t tradeOwnContainer() const { return trade_.own; }
    /** With tradePartnerWaits: the partner accepts, and the trade completes if the player's accept stands. */
    void tradePartnerAccepts();
    /** Walk keys handed to the client; a move request must carry the oldest unused one (0 without keys). */
    void giveWalkKeys(const std::vector<uint32_t>& keys);
    bool gameConnected() const;
    bool loginConnected() const { return login_.connected(); }
    /** Connections accepted so far on the login and the game port. */
    int loginConnections() const { return loginAccepts_; }
    int gameConnections() const { return gameAccepts_; }

    /**
     * An item as the shard keeps it: in the world (container 0), in a container, or on the
     * pointer (lifted). Use (0x06) opens a container, pick-up (0x07) lifts (splitting a stack),
     * drop (0x08) and equip (0x13) place the lifted item, each answered as a server would.
     */
    struct Item {
        uint32_t serial = 0;
        uint16_t graphic = 0;
        uint16_t amount = 1;
        uint16_t hue = 0;
        uint16_t x = 0, y = 0;
        int8_t z = 0;
        /** The container, or the mobile that wears it (then `layer` is its layer). */
        uint32_t container = 0;
        std::string name;
        uint8_t layer = 0;
    };
    /** The item of a serial, or null. */
    const Item* item(uint32_t serial) const;
    /** A book's page as the shard keeps it (1-based; null past the book), and its title. */
    const std::vector<std::string>* bookPage(uint32_t book, int page) const;
    std::string bookTitle(uint32_t book) const;
    /** The casts answered so far, as the spell numbers. */
    const std::vector<int>& spellsCast() const { return spellsCast_; }
    /** The lifted item's serial, or 0. */
    uint32_t lifted() const { return lifted_; }
    /** The items of a container, in the order the shard sends them. */
    std::vector<Item> contentsOf(uint32_t container) const;
    /** The gump art a container opens with (0: the graphic is no container). */
    static uint16_t ContainerGump(uint16_t graphic);
    static Bytes ContainerItemPacket(const Item& item);
    /** The packet that shows an item where it lies: in its container, or on the ground (0x1A). */
    static Bytes PlacedItemPacket(const Item& item);

    /** The land height of a cell (0 on a flat map or off the map). */
    int8_t LandZ(uint16_t x, uint16_t y) const;
    /** Whether the shard lets the player stand on a cell. */
    bool Walkable(uint16_t x, uint16_t y) const;

    // The server packets the script sends, laid out from the protocol.
    Bytes ShardListPacket() const;
    Bytes CharacterListPacket() const;
    Bytes RelayPacket() const;
    /** The relay for a listed shard: the second shard's own game server when it has one. */
    Bytes RelayPacketFor(uint16_t index) const;
    /** The second shard's server, when it runs one. */
    ScriptedShard* secondShard() { return second_.get(); }
    Bytes LoginConfirmPacket() const;
    std::vector<Bytes> WorldPackets() const;
    /** 0x78 for the player: what it wears, with the hues. */
    Bytes PlayerEquipmentPacket() const;
    static Bytes LoginRejectedPacket(uint8_t reason);
    static Bytes LoginCompletePacket();
    /** 0xAE from a speaker: type, hue, font, language and the UTF-16 units (zero unit added). */
    static Bytes UnicodeSpeechPacket(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                                     const std::string& language, const std::string& name,
                                     const std::u16string& text);

private:
    LoopbackServer& connectionOf(Role role);
    void acceptConnections();
    void readRole(Role role);
    void handle(Role role, const Bytes& packet);
    bool runScriptStep(Role role, const Bytes& packet);
    void runImmediateSteps();
    void standingAnswer(Role role, const Bytes& packet);
    void checkPacket(Role role, const Bytes& packet);
    void handleMoveRequest(const Bytes& packet);
    void handleSpeech(const Bytes& packet);
    void handleUse(const Bytes& packet);
    void handlePickUp(const Bytes& packet);
    void handleDrop(const Bytes& packet);
    void handleEquip(const Bytes& packet);
    void handleNameRequest(const Bytes& packet);
    /** A mobile's name asked for by serial (0x98): the name comes back in the same packet; unknown serials get none. */
    void handleMobileNameRequest(uint32_t serial);
    void openShop();
    void offerSellList();
    void handleBuy(const Bytes& packet);
    void handleSell(const Bytes& packet);
    void startTrade(uint32_t offered);
    void handleTrade(const Bytes& packet);
    void endTrade(bool completed);
    /** The answering mobile says the words followed by the player's name (nothing when none answers). */
    void answerAloud(const std::u16string& words);
    Bytes StatusPacket() const;
    Bytes VendorSays(const std::string& text) const;
    void handleStatusRequest(const Bytes& packet);
    void handleRename(const Bytes& packet);
    void handleParty(const Bytes& packet);
    void handleTargetAnswer(const Bytes& packet);
    void sendPartyList();
    void handleChat(const Bytes& packet);
    void joinConference(const std::u16string& conference);
    void handlePartyLine(const Bytes& packet);
    void handleHelpRequest(const Bytes& packet);
    /** The tip (0xA6) of this shard, as a tip request (0xA7) asks. */
    void sendTip();
    /** The menu (0x7C) that answers the help request (0x9B). */
    void sendHelpMenu();
    /** The board and profile requests of the column windows; true when the packet was one. */
    bool handleColumnWindowPacket(const Bytes& packet);
    /** The words of the mobile windows said by the player; true when the line was one. */
    bool handleMobileWindowWords(const std::u16string& text);
    /** A book or the spellbook used: its header and pages, or its contents; false for other objects. */
    bool handleBookUse(uint32_t serial);
    /** 0x93 and 0x66 from the client (a page asked for, a page or a title written), 0x12 casts. */
    void handleBookOrSpell(const Bytes& packet);
    void resetBooks();
    /** The words of the game windows said by the player; true when the line was one. */
    bool handleGameWindowWords(const std::u16string& text);
    /** A menu choice (0x7D) or a query reply (0xAC): the shard says what it heard. */
    void handleGameWindowAnswer(const Bytes& packet);
    /** The map item used: true when the serial was it. */
    bool handleGameWindowUse(uint32_t serial);
    /** A course change (0x56): editing granted or ended; pin changes are kept by the client. */
    void handleCourse(const Bytes& packet);
    bool courseEditable_ = false;
    /** The serials of the text queries (0xAB) sent on the game connection since the last login. */
    std::set<uint32_t> queriesSent_;
    /** The page queue's words said by the player and the page menu's speech; true when the line was one. */
    bool handlePageQueueWords(const std::u16string& text);
    /** A text command (0x12) of the page menu: true when the packet was one. */
    bool handlePageQueueCommand(const Bytes& packet);
    /** A skills request, a lock change or a skill used; true when the packet was one. */
    bool handleSkillPacket(const Bytes& packet);
    /** The player's skills: displayed and real values in tenths, and locks. */
    struct ShardSkill {
        uint16_t value = 0, real = 0;
        uint8_t lock = 0;
    };
    std::vector<ShardSkill> skills_;
    void resetItems();
    void restart();
    void loadMap();
    /** Puts a character in play: its looks and start cell, the objects placed around that cell. */
    void play(const std::string& name);

    ShardSettings settings_;
    std::vector<std::string> created_;
    /** A character made here: how it looks and where it started. */
    struct Made {
        uint16_t body = 400;
        ShardSettings::Looks looks;
        uint16_t x = 0, y = 0;
    };
    std::vector<std::pair<std::string, Made>> made_;
    std::string playing_;
    /** The looks and start of the ready-made characters. */
    Made readyMade_;
    LoopbackServer login_;
    LoopbackServer game_;
    std::unique_ptr<ScriptedShard> second_;
    bool gameOnLogin_ = false;
    bool gameSeen_ = false;
    int loginAccepts_ = 0;
    int gameAccepts_ = 0;
    std::deque<Step> steps_;
    std::vector<std::string> stepsRun_;
    std::map<std::string, int> timesRun_;
    bool repeat_ = false;
    std::vector<std::pair<Role, Bytes>> received_;
    std::vector<std::string> failures_;

    bool inWorld_ = false;
    uint16_t x_ = 0, y_ = 0;
    int8_t z_ = 0;
    uint8_t facing_ = 0;
    int expectedSequence_ = 0;
    std::deque<uint32_t> walkKeys_;
    int accepted_ = 0, rejected_ = 0, echoed_ = 0;
    std::vector<Item> items_;
    uint32_t lifted_ = 0;
    uint32_t nextSerial_ = 0x40001000;
    uint32_t gold_ = 0;
    /** The price of each good of the vendor's shop containers, by serial. */
    std::vector<std::pair<uint32_t, uint32_t>> prices_;
    int ordersFilled_ = 0, tradesCompleted_ = 0, tradesCancelled_ = 0;
    struct Trade {
        uint32_t own = 0, theirs = 0;
        bool ownAccepted = false;
    } trade_;
    /** The board's messages: the items inside it and what they say. */
    struct BoardPost {
        uint32_t serial = 0, parent = 0;
        std::string poster, subject, time;
        std::vector<std::string> lines;
    };
    std::vector<BoardPost> boardPosts_;
    std::u16string profile_;
    bool partyAddPending_ = false;
    struct Book {
        std::string title, author;
        bool whole = false, writable = false;
        std::vector<std::vector<std::string>> pages;
    };
    std::vector<std::pair<uint32_t, Book>> books_;
    std::vector<int> spellsCast_;
    std::vector<uint32_t> party_;
    /** The player's chat name while chat is open, and the conference joined (empty: none). */
    std::u16string chatName_;
    std::u16string chatConference_;

    Bytes map_;
    Bytes landFlags_;
    uint32_t mapColumns_ = 0;
};

/**
 * A packet a client sent, as one line of a log: its printable characters (a text sent as UTF-16
 * reads whole).
 */
std::string ReceivedPacketText(const Bytes& packet);

} // namespace testsupport
