/** @file The scripted shard: login and game roles answering from a table of steps, the walk and speech answers, the client's packets checked. */
#include "tests/support/scripted_shard.h"
#include "tests/support/sample_world.h"

#include <algorithm>
#include <cctype>
#include <poll.h>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <tuple>

namespace testsupport {

namespace {

// Value that the play request (0x5D), the status request (0x34) and the create request (0x00) must
// carry at bytes 1-4. Another value is only recorded through fail(); the packet is still answered.
constexpr uint32_t kOpening = 0xEDEDEDED;
// One map block is a 4-byte header and 64 cells of 3 bytes each (tile id as u16 little-endian,
// then a signed height): 4 + 64 * 3 = 196. LandZ and Walkable index the map by this size.
constexpr size_t kMapBlockSize = 196;
constexpr uint32_t kMapBlocksPerColumn = 512; // map 0 is 4096 cells high
// A tiledata land group is a 4-byte header and 32 entries of 26 bytes each, so 4 + 32 * 26 = 836.
// loadMap steps from group to group by this size.
constexpr size_t kLandGroupSize = 4 + 32 * 26;
// The bit tested in the first (lowest) byte of a land entry's flags. A tile with it set is marked
// as not walkable.
constexpr uint32_t kImpassable = 0x40;

// Reads a big-endian u32 at `at` without checking bounds, so `at + 3` must lie inside the packet.
// Callers rely on the packet's checked size or its fixed length.
uint32_t be32(const Bytes& p, size_t at)
{
    return static_cast<uint32_t>(p[at]) << 24 | static_cast<uint32_t>(p[at + 1]) << 16 |
           static_cast<uint32_t>(p[at + 2]) << 8 | p[at + 3];
}
// Reads a big-endian u16 at `at`. Like be32 it does no bounds check, so `at + 1` must lie inside
// the packet.
uint16_t be16(const Bytes& p, size_t at)
{
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}
/** A zero-padded field as text: up to its first zero or its end. */
std::string field(const Bytes& p, size_t at, size_t width)
{
    std::string out;
    // Stops at the width, at the packet's end or at the first zero, whichever comes first. A field
    // cut short by a short packet gives a shorter text instead of a read past the end.
    for (size_t i = at; i < at + width && i < p.size() && p[i] != 0; ++i)
        out.push_back(static_cast<char>(p[i]));
    return out;
}
// Formats as "0x" and uppercase hex without padding: 0x80 gives "0x80" and 10 gives "0xA".
// runScriptStep strips the "0x" with substr(2) for its message.
std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The whole file as bytes. A file that cannot be opened gives an empty vector, which loadMap and
// LandZ then treat as no map.
Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** The fixed length of a client packet id by the protocol's table; 0 for variable. */
long fixedLength(uint8_t id)
{
    // Asks the packet table with a three-byte probe (the id and two zero length bytes) of which
    // one byte is counted as available. checkPacket reads a negative result as an id the table
    // does not have.
    const uint8_t probe[3] = {id, 0, 0};
    const long length = PacketLengthAt(probe, 1);
    return length;
}

} // namespace

// ---- Packets --------------------------------------------------------------------------------

ServerPacket& ServerPacket::u8(uint32_t value)
{
    // Appends only the low byte. u16 and u32 build on it high byte first, so u32(0x11223344)
    // appends 11 22 33 44.
    body_.push_back(static_cast<uint8_t>(value));
    return *this;
}
ServerPacket& ServerPacket::u16(uint32_t value)
{
    return u8(value >> 8).u8(value);
}
ServerPacket& ServerPacket::u32(uint32_t value)
{
    return u16(value >> 16).u16(value);
}
// Always writes exactly `width` bytes: the text is cut or zero-padded. text("ENU", 4) gives E N U
// 0, and a 30-byte name of 30 characters gets no terminator.
ServerPacket& ServerPacket::text(const std::string& value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        body_.push_back(i < value.size() ? static_cast<uint8_t>(value[i]) : 0);
    return *this;
}
// Unlike text(), the length follows the value: its bytes and one zero, so "Ann" takes 4 bytes.
ServerPacket& ServerPacket::text0(const std::string& value)
{
    body_.insert(body_.end(), value.begin(), value.end());
    body_.push_back(0);
    return *this;
}
// Raw bytes with no length prefix or terminator. Callers that need a length write it themselves
// first.
ServerPacket& ServerPacket::bytes(const Bytes& value)
{
    body_.insert(body_.end(), value.begin(), value.end());
    return *this;
}

// The objects are placed relative to the start cell, and play() moves them together with it. The
// fixed serials matter: the helpers below look up 0x40000001 (the backpack) and 0x00000202 (the
// other character) by serial.
std::vector<ShardObject> DefaultShardObjects(const ShardSettings& s)
{
    std::vector<ShardObject> objects;
    ShardObject backpack;
    backpack.serial = 0x40000001;
    backpack.graphic = 0x0E75;
    // At the player's left, away from the other character: nothing stands in front of it.
    backpack.x = static_cast<uint16_t>(s.startX - 1);
    backpack.y = s.startY;
    // Sent in this order, the coins arrive last and head the backpack's list.
    backpack.name = "a backpack";
    // Content fields are serial, graphic, layer, x, y, amount, hue and name. The coins are a stack
    // of 120 at (60, 80) inside the backpack.
    backpack.contents.push_back({0x40000005, 0x0F0E, 0, 100, 90, 1, 0, "a bottle"});
    backpack.contents.push_back({0x40000006, 0x0F10, 0, 130, 110, 1, 0, "a gem"});
    backpack.contents.push_back({0x40000002, 0x0EED, 0, 60, 80, 120, 0, "gold coins"}); // a stack
    objects.push_back(backpack);
    ShardObject lamp;
    lamp.serial = 0x40000003;
    lamp.graphic = 0x0A22;
    lamp.x = s.startX;
    lamp.y = static_cast<uint16_t>(s.startY + 2);
    lamp.hue = 0x0021;
    lamp.name = "a lamp post";
    objects.push_back(lamp);
    // The other character stands two cells east and one south of the start. AddRenamableMobile,
    // AddShardVendor and AddSampleWorld refer to it by this serial.
    ShardObject mobile;
    mobile.serial = 0x00000202;
    mobile.graphic = 400;
    mobile.mobile = true;
    mobile.x = static_cast<uint16_t>(s.startX + 2);
    mobile.y = static_cast<uint16_t>(s.startY + 1);
    mobile.hue = 0x83EA;
    mobile.name = s.answeringName;
    mobile.contents.push_back({0x40000004, 0x1517, 5, 0, 0, 1, 0, "a shirt"}); // worn on layer 5
    objects.push_back(mobile);
    return objects;
}

// Finds the backpack only by its default serial, so this has an effect only after
// DefaultShardObjects has filled `objects`. The cloak goes to the front of the backpack's
// contents, so it is sent first and the coins still arrive last.
void AddMobileWindowExtras(ShardSettings& s)
{
    s.mobileWindows = true;
    for (ShardObject& o : s.objects)
        if (o.serial == 0x40000001)
            o.contents.insert(o.contents.begin(), {kShardCloak, 0x1515, 0, 150, 80, 1, 0, "a cloak"});
}

// Turns on the chat answers (handleChat, handleHelpRequest, the party lines) and the chat offer at
// the end of WorldPackets.
void AddChatService(ShardSettings& s)
{
    s.chat = true;
}

// The renamable serial is the default other character's. handleStatusRequest marks only this
// serial as renamable, and handleRename acts only on it.
void AddRenamableMobile(ShardSettings& s)
{
    s.renamableMobile = 0x00000202;
}

// With this flag, handleNameRequest sends an 0xBF 0x10 property list for known items, and the
// label is left out where that list has a title of its own.
void AddItemPropertyExtras(ShardSettings& s)
{
    s.itemProperties = true;
}

namespace {

/** The item's title in the shard's table by graphic; kGenericItemTitle ("an item") for the rest. */
constexpr uint32_t kGenericItemTitle = 5;
// Gives an offset into the shard's title table: itemPropertiesPacket adds kShardItemTitles to it.
// handleNameRequest compares the result with kGenericItemTitle to decide whether an item still
// gets a label.
uint32_t itemTitle(uint16_t graphic)
{
    switch (graphic) {
    case 0x0E75: return 0;
    case 0x0F0E: return 1;
    case 0x0F10: return 2;
    case 0x0EED: return 3;
    case 0x1515: return 4;
    default: return kGenericItemTitle;
    }
}

/** 0xBF 0x10 for an item: its title by graphic and a few properties, as the shard's own table has them. */
Bytes itemPropertiesPacket(const ScriptedShard::Item& item, size_t contents)
{
    // Layout: sub-command 0x10, the item's serial, its title id, then property entries, closed by
    // 0xFFFFFFFF. `contents` is the number of items the item holds; only the backpack's entry uses
    // it.
    ServerPacket p(0xBF);
    p.u16(0x10).u32(item.serial).u32(kShardItemTitles + itemTitle(item.graphic));
    // Three property ids in a row from kShardItemProperties: weight, then the count held, then the
    // blessed mark.
    const uint32_t weight = kShardItemProperties, holds = kShardItemProperties + 1, blessed = kShardItemProperties + 2;
    // The gem's list stops right after its title with 0xFFFFFFFC, with no properties and no
    // 0xFFFFFFFF.
    if (item.graphic == 0x0F10) // the gem: its properties are not known
        return p.u32(0xFFFFFFFC).done();
    // The bottle gets one extra entry (0xFFFFFFFD with a 5-byte text) before its weight.
    if (item.graphic == 0x0F0E)
        p.u32(0xFFFFFFFD).u16(5).text("Tessa", 5);
    // A backpack shows how many items it holds and the blessed entry. Every other item shows its
    // amount as the weight value, so the coins show 120.
    if (item.graphic == 0x0E75)
        p.u32(holds).u16(static_cast<uint32_t>(contents)).u32(blessed).u16(0xFFFF);
    else
        p.u32(weight).u16(item.amount);
    return p.u32(0xFFFFFFFF).done();
}

} // namespace

// Each entry holds an index (u16), a 32-byte name, a zero byte, the time zone and the loopback
// address. The select request sends the index back, and RelayPacketFor gives index 1 to the second
// shard.
Bytes ScriptedShard::ShardListPacket() const
{
    ServerPacket p(0xA8);
    p.u8(0x5D).u16(static_cast<uint32_t>(settings_.shards.size()));
    for (size_t i = 0; i < settings_.shards.size(); ++i)
        p.u16(static_cast<uint32_t>(i)).text(settings_.shards[i].name, 32).u8(0).u8(static_cast<uint8_t>(settings_.shards[i].timeZone)).u32(0x7F000001);
    return p.done();
}

// Always writes five slots of a 30-byte name and a 30-byte password, empty past the known
// characters. The count byte before them is the real number of characters. Cities follow, each
// with its index and 31-byte city and area texts.
Bytes ScriptedShard::CharacterListPacket() const
{
    ServerPacket p(0xA9);
    p.u8(static_cast<uint32_t>(settings_.characters.size()));
    for (size_t slot = 0; slot < 5; ++slot)
        p.text(slot < settings_.characters.size() ? settings_.characters[slot] : "", 30)
            .text(slot < settings_.characterPasswords.size() ? settings_.characterPasswords[slot] : "", 30);
    p.u8(static_cast<uint32_t>(settings_.cities.size()));
    for (size_t i = 0; i < settings_.cities.size(); ++i)
        p.u8(static_cast<uint32_t>(i)).text(settings_.cities[i].city, 31).text(settings_.cities[i].area, 31);
    return p.done();
}

// With relayToLoginServer the client is sent back to the login listener's own port. pump() then
// switches that connection to the game once the relay has gone out. The key sent here is what
// acceptConnections and the game-login step check.
Bytes ScriptedShard::RelayPacket() const
{
    const uint16_t port = settings_.relayToLoginServer ? login_.port() : game_.port();
    return ServerPacket(0x8C).u32(0x7F000001).u16(port).u32(settings_.relayKey).done();
}

// Only index 1 reaches the second shard's game port, and only when a second shard is served. Any
// other index, an unlisted one included, gets this shard's own relay.
Bytes ScriptedShard::RelayPacketFor(uint16_t index) const
{
    if (index == 1 && second_ != nullptr)
        return ServerPacket(0x8C).u32(0x7F000001).u16(second_->gamePort()).u32(settings_.relayKey).done();
    return RelayPacket();
}

// The height goes out as a sign-extended 16-bit value: a land height of -5 becomes 0xFFFB. The
// start position and body come from settings_, which play() has already set to the chosen
// character.
Bytes ScriptedShard::LoginConfirmPacket() const
{
    ServerPacket p(0x1B);
    p.u32(settings_.playerSerial).u32(0).u16(settings_.body).u16(settings_.startX).u16(settings_.startY);
    p.u16(static_cast<uint16_t>(static_cast<int16_t>(LandZ(settings_.startX, settings_.startY))));
    p.u8(settings_.startDirection).u8(0).u32(0xFFFFFFFF);
    p.u16(0).u16(0).u16(6144).u16(4096);
    p.bytes(Bytes(6, 0));
    return p.done();
}

// The order is: the player (0x20), the player's equipment (0x78), each object in settings order,
// the light level, then the chat offer. A test that counts or indexes these packets relies on this
// order.
std::vector<Bytes> ScriptedShard::WorldPackets() const
{
    std::vector<Bytes> out;
    // The player: graphic, hue, flags, position, direction and height.
    out.push_back(ServerPacket(0x20)
                      .u32(settings_.playerSerial).u16(settings_.body).u8(0).u16(settings_.looks.skinHue).u8(0)
                      .u16(settings_.startX).u16(settings_.startY).u16(0).u8(settings_.startDirection)
                      .u8(static_cast<uint8_t>(LandZ(settings_.startX, settings_.startY)))
                      .done());
    out.push_back(PlayerEquipmentPacket());
    for (const ShardObject& object : settings_.objects) {
        // Every object stands at the land height of its own cell, so objects on a loaded map sit
        // on the ground.
        const int8_t z = LandZ(object.x, object.y);
        if (object.mobile) {
            ServerPacket p(0x78);
            // A mobile's 0x78 lists each worn item as serial, graphic and layer, closed by a zero
            // serial. Its worn items are not sent separately, and resetItems does not take them in
            // as items.
            p.u32(object.serial).u16(object.graphic).u16(object.x).u16(object.y).u8(static_cast<uint8_t>(z));
            p.u8(2).u16(object.hue).u8(0).u8(1);
            for (const ShardObject::Content& worn : object.contents)
                p.u32(worn.serial).u16(worn.graphic).u8(worn.layer);
            p.u32(0);
            out.push_back(p.done());
            continue;
        }
        // Object information with every optional field that applies.
        ServerPacket p(0x1A);
        // The optional fields are flagged inside other fields. An amount other than 1 sets the
        // serial's top bit and adds a u16, and a nonzero hue sets bit 0x8000 of y and adds a u16.
        // For example, amount 3, hue 0x21 and y 100 give serial|0x80000000, graphic, 0003, x,
        // 0x8064, z, 0021.
        const bool amount = object.amount != 1;
        p.u32(object.serial | (amount ? 0x80000000u : 0)).u16(object.graphic);
        if (amount)
            p.u16(object.amount);
        p.u16(object.x).u16(static_cast<uint32_t>(object.y) | (object.hue != 0 ? 0x8000u : 0));
        p.u8(static_cast<uint8_t>(z));
        if (object.hue != 0)
            p.u16(object.hue);
        out.push_back(p.done());
        // The contents go out as container items in their listed order, right after their
        // container, so the container is known before they arrive.
        for (const ShardObject::Content& item : object.contents)
            out.push_back(ContainerItemPacket({item.serial, item.graphic, item.amount, item.hue, item.x, item.y, 0,
                                               object.serial, item.name}));
    }
    out.push_back(ServerPacket(0x4F).u8(settings_.lightLevel).done());
    // Chat is offered: the paperdoll's chat button is live.
    if (settings_.chat)
        out.push_back(ServerPacket(0xB9).u16(1).done());
    return out;
}

// Hair is on layer 11, beard on 16, shirt on 5, pants on 4 and the held light on 2, matching
// resetItems and handlePickUp's hair and beard check. A graphic of 0 means nothing is worn on that
// layer, and it is left out.
Bytes ScriptedShard::PlayerEquipmentPacket() const
{
    const ShardSettings::Looks& looks = settings_.looks;
    ServerPacket p(0x78);
    p.u32(settings_.playerSerial).u16(settings_.body).u16(settings_.startX).u16(settings_.startY);
    p.u8(static_cast<uint8_t>(LandZ(settings_.startX, settings_.startY))).u8(settings_.startDirection);
    p.u16(looks.skinHue).u8(0).u8(1);
    const struct {
        uint32_t serial;
        uint16_t graphic, hue;
        uint8_t layer;
    } worn[] = {{kPlayerHair, looks.hair, looks.hairHue, 11},
                {kPlayerBeard, looks.beard, looks.beardHue, 16},
                {kPlayerShirt, looks.shirt, looks.shirtHue, 5},
                {kPlayerPants, looks.pants, looks.pantsHue, 4},
                {kPlayerHeldLight, looks.heldLight, 0, 2}};
    for (const auto& item : worn) {
        if (item.graphic == 0)
            continue;
        // A hue follows the graphic when its top bit is set.
        p.u32(item.serial).u16(item.graphic | (item.hue != 0 ? 0x8000u : 0)).u8(item.layer);
        if (item.hue != 0)
            p.u16(item.hue);
    }
    p.u32(0);
    return p.done();
}

Bytes ScriptedShard::LoginRejectedPacket(uint8_t reason)
{
    return ServerPacket(0x82).u8(reason).done();
}

Bytes ScriptedShard::LoginCompletePacket()
{
    return ServerPacket(0x55).done();
}

// Layout: serial, graphic, type, hue, font, a 4-byte language, a 30-byte name, then the text as
// big-endian UTF-16 ending in a zero unit.
Bytes ScriptedShard::UnicodeSpeechPacket(uint32_t serial, uint16_t graphic, uint8_t type, uint16_t hue, uint16_t font,
                                         const std::string& language, const std::string& name,
                                         const std::u16string& text)
{
    ServerPacket p(0xAE);
    p.u32(serial).u16(graphic).u8(type).u16(hue).u16(font).text(language, 4).text(name, 30);
    for (char16_t unit : text)
        p.u16(unit);
    p.u16(0);
    return p.done();
}

// ---- The script -----------------------------------------------------------------------------

std::vector<ScriptedShard::Step> ScriptedShard::DefaultScript()
{
    using R = Role;
    // The steps are matched in order: the front step takes only a packet of its role and id (see
    // runScriptStep). The two 0xBF steps are told apart only by their position: the first 0xBF
    // received goes to "play-size".
    std::vector<Step> steps;
    steps.push_back({"account-login", R::Login, 0x80, [](ScriptedShard& shard, const Bytes& p) {
                         const ShardSettings& s = shard.settings();
                         // A refusing shard answers every login with that reason and repeats the
                         // step, so the client can try again on the same script. It never sends a
                         // shard list.
                         if (shard.settings().refuseLogin >= 0) {
                             shard.repeatStep();
                             return std::vector<Bytes>{LoginRejectedPacket(static_cast<uint8_t>(s.refuseLogin))};
                         }
                         // The account is at bytes 1-30 and the password at 31-60. A mismatch is
                         // refused with reason 0 and the step repeats, so a second attempt is
                         // checked again.
                         if (field(p, 1, 30) != s.account || field(p, 31, 30) != s.password) {
                             shard.repeatStep();
                             return std::vector<Bytes>{LoginRejectedPacket(0)};
                         }
                         return std::vector<Bytes>{shard.ShardListPacket()};
                     }});
    steps.push_back({"select-shard", R::Login, 0xA0, [](ScriptedShard& shard, const Bytes& p) {
                         // An unlisted index is recorded as a failure but still answered:
                         // RelayPacketFor falls back to this shard's own relay.
                         if (be16(p, 1) >= shard.settings().shards.size())
                             shard.fail("select server: index " + std::to_string(be16(p, 1)) + " was not listed");
                         // A test's own answer takes the relay's place and the step repeats, so
                         // each later choice gets the same answer.
                         if (!shard.settings().shardChoiceAnswer.empty()) {
                             shard.repeatStep();
                             return shard.settings().shardChoiceAnswer;
                         }
                         return std::vector<Bytes>{shard.RelayPacketFor(be16(p, 1))};
                     }});
    steps.push_back({"game-login", R::Game, 0x91, [](ScriptedShard& shard, const Bytes& p) {
                         const ShardSettings& s = shard.settings();
                         // The key at bytes 1-4 must be the relay key, and the account (at 5) and
                         // password (at 35) must repeat the account login's. A mismatch is
                         // recorded, and the character list is sent all the same.
                         if (be32(p, 1) != s.relayKey)
                             shard.fail("game login: relay key " + hex(be32(p, 1)));
                         if (field(p, 5, 30) != s.account || field(p, 35, 30) != s.password)
                             shard.fail("game login: account or password differ from the account login");
                         return std::vector<Bytes>{shard.CharacterListPacket()};
                     }});
    steps.push_back({"play-character", R::Game, 0x5D, [](ScriptedShard& shard, const Bytes& p) {
                         const ShardSettings& s = shard.settings();
                         if (be32(p, 1) != kOpening)
                             shard.fail("play character: opening " + hex(be32(p, 1)));
                         // The slot is read at bytes 65-68 and the name at bytes 5-34.
                         const uint32_t slot = be32(p, 65);
                         // A shard opened beside another one plays the slot under the account's name.
                         const bool byAccount = slot < s.characters.size() && field(p, 5, 30) == s.account;
                         if (!byAccount && (slot >= s.characters.size() || field(p, 5, 30) != s.characters[slot]))
                             shard.fail("play character: '" + field(p, 5, 30) + "' is not in slot " + std::to_string(slot));
                         // play() runs before the packets are built so that they carry the chosen
                         // character's cell, body and looks.
                         shard.play(byAccount ? s.characters[slot] : field(p, 5, 30));
                         std::vector<Bytes> out{shard.LoginConfirmPacket()};
                         for (Bytes& packet : shard.WorldPackets())
                             out.push_back(std::move(packet));
                         out.push_back(LoginCompletePacket());
                         return out;
                     }});
    steps.push_back({"status-request", R::Game, 0x34, [](ScriptedShard& shard, const Bytes& p) {
                         // Checks the opening value, type 5 at byte 5 and the player's serial at
                         // bytes 6-9. Nothing is sent back.
                         if (be32(p, 1) != kOpening || p[5] != 5 || be32(p, 6) != shard.settings().playerSerial)
                             shard.fail("enter world: the status request is not type 5 for the player");
                         return std::vector<Bytes>{};
                     }});
    steps.push_back({"client-version", R::Game, 0xBD, [](ScriptedShard& shard, const Bytes& p) {
                         // The version request needs at least its id, its two length bytes and a
                         // terminator, and its last byte must be zero.
                         if (p.size() < 4 || p.back() != 0)
                             shard.fail("enter world: the version text has no terminator");
                         return std::vector<Bytes>{};
                     }});
    steps.push_back({"play-size", R::Game, 0xBF, [](ScriptedShard& shard, const Bytes& p) {
                         // The play size is 0xBF sub-command 5 in 13 bytes, and the language (the
                         // next step) is sub-command 11 in 9 bytes with a zero at byte 8.
                         if (p.size() != 13 || be16(p, 3) != 5)
                             shard.fail("enter world: expected the play size (0xBF 5, 13 bytes)");
                         return std::vector<Bytes>{};
                     }});
    steps.push_back({"language", R::Game, 0xBF, [](ScriptedShard& shard, const Bytes& p) {
                         if (p.size() != 9 || be16(p, 3) != 11 || p[8] != 0)
                             shard.fail("enter world: expected the language (0xBF 11, 9 bytes)");
                         return std::vector<Bytes>{};
                     }});
    return steps;
}

ScriptedShard::Step ScriptedShard::CreateCharacterStep()
{
    // Offsets read from the 104-byte request: name at 10 (30 bytes), sex at 70, colours and parts
    // from 80 to 95, city at 90 and slot at 91.
    return {"create-character", Role::Game, 0x00, [](ScriptedShard& shard, const Bytes& p) {
                if (p.size() != 104 || be32(p, 1) != kOpening)
                    shard.fail("create character: not 104 bytes opened with 0xEDEDEDED");
                const std::string name = field(p, 10, 30);
                if (name.size() < 2)
                    shard.fail("create character: the name '" + name + "' is too short");
                const uint8_t slot = p[91];
                // The slot must be the first free one, which is the number of characters already
                // listed, and at most 4.
                if (slot > 4 || slot != shard.settings_.characters.size())
                    shard.fail("create character: slot " + std::to_string(slot) + " is not the first free one");
                // The body by sex, the colours chosen, and the start city's cell.
                Made made;
                if (p[70] > 1)
                    shard.fail("create character: sex " + std::to_string(p[70]));
                // Sex 1 gets body 401 and anything else gets 400; an invalid value above 1 is
                // recorded as a failure first.
                made.body = p[70] == 1 ? 401 : 400;
                made.looks.skinHue = be16(p, 80);
                made.looks.hair = be16(p, 82);
                made.looks.hairHue = be16(p, 84);
                made.looks.beard = be16(p, 86);
                made.looks.beardHue = be16(p, 88);
                made.looks.shirtHue = be16(p, 92);
                made.looks.pantsHue = be16(p, 94);
                made.x = shard.readyMade_.x;
                made.y = shard.readyMade_.y;
                // The creation screen offers cities past a short list (they go out as 255): those
                // start on the ready-made characters' cell.
                const uint8_t city = p[90];
                // A city index past the list, or a listed city at (0, 0), starts on the ready-made
                // cell. For example, city 255 always starts there.
                if (city < shard.settings_.cities.size() &&
                    (shard.settings_.cities[city].x != 0 || shard.settings_.cities[city].y != 0)) {
                    made.x = shard.settings_.cities[city].x;
                    made.y = shard.settings_.cities[city].y;
                }
                // The new name joins the list, so a later character list shows it. made_ keeps its
                // body, looks and cell for play(), including after a restart.
                shard.created_.push_back(name);
                shard.settings_.characters.push_back(name);
                shard.made_.emplace_back(name, made);
                shard.play(name);
                std::vector<Bytes> out{shard.LoginConfirmPacket()};
                for (Bytes& packet : shard.WorldPackets())
                    out.push_back(std::move(packet));
                out.push_back(LoginCompletePacket());
                return out;
            }};
}

ScriptedShard::ScriptedShard(ShardSettings settings)
    : settings_(std::move(settings)), login_(settings_.loginPort), game_(settings_.gamePort)
{
    // Copies the settings' character before play() can overwrite it, so every character without
    // made_ looks still starts from the first setup.
    readyMade_.body = settings_.body;
    readyMade_.looks = settings_.looks;
    readyMade_.x = settings_.startX;
    readyMade_.y = settings_.startY;
    // The map must be loaded before restart(), because restart computes the start height with
    // LandZ.
    loadMap();
    restart();
    if (settings_.serveSecondShard && settings_.shards.size() > 1) {
        // The second shard is a copy with no login role and no objects. Its ports are set to 0,
        // and it starts on the second city's cell when there is one.
        ShardSettings second = settings_;
        second.serveSecondShard = false;
        second.gameOnly = true;
        second.loginPort = 0;
        second.gamePort = 0;
        second.objects.clear();
        if (settings_.cities.size() > 1) {
            second.startX = settings_.cities[1].x;
            second.startY = settings_.cities[1].y;
        }
        second_ = std::make_unique<ScriptedShard>(std::move(second));
    }
}

ScriptedShard::~ScriptedShard() = default;

// Resets everything one login builds up, so the next login runs the whole script again from its
// first step.
void ScriptedShard::restart()
{
    queriesSent_.clear();
    std::vector<Step> script = DefaultScript();
    // The second shard's own server: from the game login to the world; a shard held beside
    // another one sends none of the enter-world requests until the player switches to it.
    if (settings_.gameOnly)
        std::erase_if(script, [](const Step& step) {
            // Keeps only the game login and the play request: every login-role step and every
            // enter-world check goes.
            return step.role == Role::Login || (step.name != "game-login" && step.name != "play-character");
        });
    // An account without characters makes one: the create request takes the play request's place.
    if (settings_.characters.empty())
        for (Step& step : script)
            if (step.name == "play-character")
                step = CreateCharacterStep();
    // stepsRun_ is emptied too, and pump() and acceptConnections read an empty stepsRun_ as
    // "nothing served yet".
    steps_.assign(script.begin(), script.end());
    stepsRun_.clear();
    gameOnLogin_ = false;
    gameSeen_ = false;
    inWorld_ = false;
    x_ = settings_.startX;
    y_ = settings_.startY;
    z_ = LandZ(x_, y_);
    facing_ = settings_.startDirection;
    expectedSequence_ = 0;
    walkKeys_.clear();
    resetItems();
    // The next login may be another player's: the skills, the chat and the party of the last one go.
    skills_.clear();
    chatName_.clear();
    chatConference_.clear();
    party_.clear();
    partyAddPending_ = false;
}

// Only the play or create step still waiting in steps_ is swapped to suit the new list; a step
// already taken is not touched. An empty list makes the next one a create step, and a filled list
// brings back the default play step.
void ScriptedShard::setCharacters(std::vector<std::string> characters)
{
    settings_.characters = std::move(characters);
    for (Step& step : steps_) {
        if (step.name != "play-character" && step.name != "create-character")
            continue;
        if (settings_.characters.empty())
            step = CreateCharacterStep();
        else
            for (Step& play : DefaultScript())
                if (play.name == "play-character")
                    step = std::move(play);
    }
}

// When made_ holds the same name twice, the last entry wins. A name not in made_ plays the
// ready-made character.
void ScriptedShard::play(const std::string& name)
{
    playing_ = name;
    Made chosen = readyMade_;
    for (const auto& [made, character] : made_)
        if (made == name)
            chosen = character;
    // The objects lie around the start cell: they move with it.
    const int dx = chosen.x - settings_.startX, dy = chosen.y - settings_.startY;
    for (ShardObject& object : settings_.objects) {
        object.x = static_cast<uint16_t>(object.x + dx);
        object.y = static_cast<uint16_t>(object.y + dy);
    }
    settings_.startX = chosen.x;
    settings_.startY = chosen.y;
    settings_.body = chosen.body;
    settings_.looks = chosen.looks;
    x_ = settings_.startX;
    y_ = settings_.startY;
    z_ = LandZ(x_, y_);
    // Items are rebuilt from the moved objects, so the shard's item positions match what
    // WorldPackets sends next.
    resetItems();
    inWorld_ = true;
}

// Appended steps run after every step already waiting, in the given order.
void ScriptedShard::append(std::vector<Step> steps)
{
    steps_.insert(steps_.end(), steps.begin(), steps.end());
}

// Inserts after the first step of that name that is still waiting. A name already run or never
// present appends the steps at the end instead.
void ScriptedShard::insertAfter(const std::string& name, std::vector<Step> steps)
{
    auto at = std::find_if(steps_.begin(), steps_.end(), [&](const Step& s) { return s.name == name; });
    if (at == steps_.end()) {
        append(std::move(steps));
        return;
    }
    steps_.insert(at + 1, steps.begin(), steps.end());
}

// An empty name means the script is finished and every packet now gets a standing answer.
std::string ScriptedShard::nextStep() const
{
    return steps_.empty() ? std::string() : steps_.front().name;
}

// Keys are used up one per move request in the order given. Once they run out, the expected key is
// 0.
void ScriptedShard::giveWalkKeys(const std::vector<uint32_t>& keys)
{
    walkKeys_.insert(walkKeys_.end(), keys.begin(), keys.end());
}

// After a relay to the login port the game runs on the login connection, so that connection's
// state is the game's.
bool ScriptedShard::gameConnected() const
{
    return gameOnLogin_ ? login_.connected() : game_.connected();
}

LoopbackServer& ScriptedShard::connectionOf(Role role)
{
    // Once the game runs on the login connection, game packets go out on it too.
    return role == Role::Login || gameOnLogin_ ? login_ : game_;
}

void ScriptedShard::closeGame()
{
    connectionOf(Role::Game).close();
}

// Every packet the shard sends passes through here, the script's and a test's alike. That is why
// the query serials and the chat name are noted here, before the packet goes out.
void ScriptedShard::send(Role role, const std::vector<Bytes>& packets)
{
    for (const Bytes& packet : packets) {
        // A text query's serial, which its reply (0xAC) must name: the script's own and a test's.
        if (role == Role::Game && packet.size() >= 7 && packet[0] == 0xAB)
            queriesSent_.insert(be32(packet, 3));
        // The chat window opened (0xB2 type 1005), by the script or a test: the chat commands that
        // follow are the player's, under her name.
        if (role == Role::Game && packet.size() >= 5 && packet[0] == 0xB2 && be16(packet, 3) == 1005 && chatName_.empty())
            chatName_ = std::u16string(playing_.begin(), playing_.end());
        // The chat name is set only when it is empty, so a name from an open-chat request (0xB5)
        // stands.
        connectionOf(role).send(packet);
    }
}

// ---- The map --------------------------------------------------------------------------------

void ScriptedShard::loadMap()
{
    // With no install folder the map stays empty: LandZ gives 0 everywhere, and Walkable refuses
    // only the cells listed as blocked.
    if (settings_.installFolder.empty())
        return;
    map_ = readFile(settings_.installFolder + "/map0.mul");
    // For example, a file of 196 * 512 * 768 bytes gives 768 columns of blocks. A partial column
    // at the end is not counted.
    mapColumns_ = static_cast<uint32_t>(map_.size() / (kMapBlockSize * kMapBlocksPerColumn));
    const Bytes tiles = readFile(settings_.installFolder + "/tiledata.mul");
    // Land entries: 512 groups of a header and 32 entries {u32 flags, u16 texture, 20-byte name}.
    landFlags_.assign(0x4000, 0);
    for (size_t tile = 0; tile < 0x4000; ++tile) {
        // For example, tile 33 is entry 1 of group 1: 836 + 4 + 26 = 866. Tiles whose entry lies
        // past the file's end stay 0, which means walkable.
        const size_t at = tile / 32 * kLandGroupSize + 4 + tile % 32 * 26;
        if (at + 4 <= tiles.size())
            landFlags_[tile] = (tiles[at] & kImpassable) != 0 ? 1 : 0;
    }
}

int8_t ScriptedShard::LandZ(uint16_t x, uint16_t y) const
{
    // Blocks are stored column by column (x / 8 picks the column, y / 8 the block in it), and the
    // cells of a block row by row. For example, (10, 20) is block (1 * 512 + 2), cell 4 * 8 + 2 =
    // 34: byte 514 * 196 + 4 + 102 = 100850, with the height at 100852.
    if (map_.empty() || x / 8u >= mapColumns_ || y / 8u >= kMapBlocksPerColumn)
        return 0;
    const size_t at = (static_cast<size_t>(x / 8u) * kMapBlocksPerColumn + y / 8u) * kMapBlockSize + 4 +
                      (static_cast<size_t>(y % 8u) * 8 + x % 8u) * 3;
    return at + 3 <= map_.size() ? static_cast<int8_t>(map_[at + 2]) : 0;
}

bool ScriptedShard::Walkable(uint16_t x, uint16_t y) const
{
    // Cells listed as blocked are refused first, with or without a map, so a test can wall off a
    // cell on the empty map.
    if (settings_.blocked.count({x, y}) != 0)
        return false;
    if (map_.empty())
        return true;
    // On a loaded map, a cell past its columns or rows is not walkable.
    if (x / 8u >= mapColumns_ || y / 8u >= kMapBlocksPerColumn)
        return false;
    const size_t at = (static_cast<size_t>(x / 8u) * kMapBlocksPerColumn + y / 8u) * kMapBlockSize + 4 +
                      (static_cast<size_t>(y % 8u) * 8 + x % 8u) * 3;
    if (at + 3 > map_.size())
        return false;
    // Only the low 14 bits of the little-endian tile id index the land flags (0x4000 entries).
    const uint16_t tile = static_cast<uint16_t>(map_[at] | map_[at + 1] << 8) & 0x3FFF;
    return landFlags_.empty() || landFlags_[tile] == 0;
}

// ---- The rounds -----------------------------------------------------------------------------

void ScriptedShard::acceptConnections()
{
    // Only one login connection is served at a time: a new one is accepted only when the last one
    // is gone.
    if (!login_.connected() && login_.accept(0)) {
        // A new login connection outside the world, or after the client left the game connection,
        // is a new login (Back on the character screen, a reconnect after a loss: both log in at
        // once, before the end of the game connection is read): the script starts over. What the
        // game connection still holds (the client's last packets) is read first: its end lies
        // behind them, and a peek at its first byte would not see it.
        if (settings_.serveAgain && !stepsRun_.empty() && inWorld_ && !gameOnLogin_)
            readRole(Role::Game);
        if (settings_.serveAgain && !stepsRun_.empty() && (!inWorld_ || game_.peerClosed()))
            restart();
        // loginAccepts_ counts every login connection accepted, across restarts.
        ++loginAccepts_;
        login_.setPhase(LoopbackServer::Phase::Login);
        // Any seed is taken, 0 included: a client on a machine whose host name has no address
        // seeds with 0.
        if (!login_.readSeed())
            fail("login connection: no seed");
    }
    // The game connection's seed must be the relay key the relay packet handed out.
    if (!game_.connected() && game_.accept(0)) {
        ++gameAccepts_;
        game_.setPhase(LoopbackServer::Phase::Login);
        if (!game_.readSeed())
            fail("game connection: no seed");
        else if (game_.seed() != settings_.relayKey)
            fail("game connection: the seed " + hex(game_.seed()) + " is not the relay key");
        // The client enciphers from its first packet (the game login) on.
        game_.setPhase(LoopbackServer::Phase::Game);
        // gameSeen_ lets pump() tell a login that ended before its relay from a finished game.
        gameSeen_ = true;
    }
}

void ScriptedShard::pump()
{
    // The order within one round: accept, read both roles, run the steps that need no packet, then
    // flush what the answers queued.
    acceptConnections();
    readRole(Role::Login);
    if (!gameOnLogin_)
        readRole(Role::Game);
    runImmediateSteps();
    login_.flush();
    game_.flush();
    // After the relay to the login server's own address the same connection carries the game.
    if (!gameOnLogin_ && settings_.relayToLoginServer &&
        std::find(stepsRun_.begin(), stepsRun_.end(), "select-shard") != stepsRun_.end() && login_.outgoing().empty()) {
        // The switch waits until the relay answer has left the outgoing queue, so it goes out
        // before the connection changes to the game phase.
        gameOnLogin_ = true;
        gameSeen_ = true;
        login_.setPhase(LoopbackServer::Phase::Game);
    }
    // The development program serves one login after another: a finished game, or a login that
    // ended before its relay, starts the script again.
    if (settings_.serveAgain && !login_.connected() && !stepsRun_.empty() && (gameSeen_ ? !gameConnected() : true))
        restart();
    // The second shard runs its own round in the same call, so one pump serves both.
    if (second_ != nullptr)
        second_->pump();
}

// Blocks until one of the connections of this shard or the second shard has something, or until
// the timeout passes. Nothing is read here; the caller pumps afterwards.
void ScriptedShard::waitForActivity(int timeoutMs)
{
    std::vector<pollfd> handles;
    login_.addPollHandles(handles);
    game_.addPollHandles(handles);
    if (second_ != nullptr) {
        second_->login_.addPollHandles(handles);
        second_->game_.addPollHandles(handles);
    }
    ::poll(handles.data(), handles.size(), timeoutMs);
}

void ScriptedShard::readRole(Role role)
{
    LoopbackServer& connection = role == Role::Login ? login_ : game_;
    if (!connection.connected())
        return;
    // Whatever arrived before the peer closed is still handled below; the connection closes only
    // after that.
    const bool open = connection.pump();
    // After the relay to the login port, packets read on the login connection are handled as game
    // packets.
    const Role as = role == Role::Login && gameOnLogin_ ? Role::Game : role;
    while (!connection.received().empty()) {
        const Bytes packet = connection.received().front();
        connection.received().pop_front();
        handle(as, packet);
    }
    if (!open)
        connection.close();
}

void ScriptedShard::handle(Role role, const Bytes& packet)
{
    // Every packet is recorded before it is checked or answered, including the ones the shard does
    // not answer.
    received_.emplace_back(role, packet);
    checkPacket(role, packet);
    if (!runScriptStep(role, packet))
        standingAnswer(role, packet);
}

void ScriptedShard::runImmediateSteps()
{
    // Steps with a negative expected id run as soon as they reach the front, with an empty packet.
    // A run of them goes out together.
    while (!steps_.empty() && steps_.front().expect < 0) {
        const Step step = steps_.front();
        steps_.pop_front();
        stepsRun_.push_back(step.name);
        ++timesRun_[step.name];
        send(step.role, step.answer(*this, Bytes{}));
    }
}

bool ScriptedShard::runScriptStep(Role role, const Bytes& packet)
{
    // Steps that need no packet run first, so a packet is matched against the first step that
    // waits for one.
    runImmediateSteps();
    if (steps_.empty())
        return false;
    const Step& step = steps_.front();
    if (step.role == role && step.expect == packet[0]) {
        // The step is copied because its answer runs with the shard: an answer that changes steps_
        // would otherwise leave the reference dangling.
        const Step taken = step;
        // The answer may call repeatStep() to set repeat_; the step then stays at the front for
        // the next packet of its id.
        repeat_ = false;
        send(role, taken.answer(*this, packet));
        stepsRun_.push_back(taken.name);
        ++timesRun_[taken.name];
        if (!repeat_)
            steps_.pop_front();
        runImmediateSteps();
        return true;
    }
    // A packet that a later step waits for has come too early.
    for (const Step& later : steps_)
        if (later.role == role && later.expect == packet[0]) {
            fail("packet 0x" + hex(packet[0]).substr(2) + " came before step '" + step.name + "'");
            return true;
        }
    return false;
}

void ScriptedShard::standingAnswer(Role role, const Bytes& packet)
{
    // While one shard is played, a login on the login connection is the client opening a second
    // shard beside it. It is answered without the script.
    if (role == Role::Login && second_ != nullptr && inWorld_) {
        // A second shard opened beside the one played: its login list and relay.
        if (packet[0] == 0x80) {
            const bool known = field(packet, 1, 30) == settings_.account && field(packet, 31, 30) == settings_.password;
            send(role, {known ? ShardListPacket() : LoginRejectedPacket(0)});
            return;
        }
        if (packet[0] == 0xA0) {
            send(role, {RelayPacketFor(be16(packet, 1))});
            return;
        }
    }
    if (role == Role::Game && inWorld_ && settings_.columnWindows && handleColumnWindowPacket(packet))
        return;
    if (role == Role::Game && inWorld_ && settings_.skills && handleSkillPacket(packet))
        return;
    switch (packet[0]) {
    case 0x02:
        if (role == Role::Game && inWorld_)
            handleMoveRequest(packet);
        else
            fail("a move request before the player is in the world");
        return;
    case 0xAD:
        if (role == Role::Game && inWorld_)
            handleSpeech(packet);
        else
            fail("speech before the player is in the world");
        return;
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x13:
        if (role != Role::Game || !inWorld_) {
            fail("an item request before the player is in the world: " + hex(packet[0]));
            return;
        }
        // The top bit of the used serial is masked off. A book or spellbook of the book extras
        // takes the use before any container or paperdoll does.
        if (packet[0] == 0x06 && settings_.booksAndSpells && handleBookUse(be32(packet, 1) & 0x7FFFFFFF))
            return;
        if (packet[0] == 0x06)
            handleUse(packet);
        else if (packet[0] == 0x07)
            handlePickUp(packet);
        else if (packet[0] == 0x08)
            handleDrop(packet);
        else
            handleEquip(packet);
        return;
    case 0x09:
        if (role == Role::Game && inWorld_)
            handleNameRequest(packet);
        else
            fail("a name request before the player is in the world");
        return;
    case 0x98: // a mobile's name asked for (the ignore list's picked player): its name comes back
        if (role == Role::Game && inWorld_ && packet.size() == 7)
            handleMobileNameRequest(be32(packet, 3));
        return;
    case 0x3B: // a vendor's order
    case 0x9F: // a sale to a vendor
    case 0x6F: // the secure trade
        if (role != Role::Game || !inWorld_) {
            fail("a trade request before the player is in the world: " + hex(packet[0]));
            return;
        }
        // Without a vendor or a trading partner they are only recorded for the test (received()).
        if ((packet[0] == 0x6F ? settings_.tradingMobile : settings_.vendor) == 0)
            return;
        if (packet[0] == 0x3B)
            handleBuy(packet);
        else if (packet[0] == 0x9F)
            handleSell(packet);
        else
            handleTrade(packet);
        return;
    case 0x72: // war mode: granted as asked, with the fighting style it carries
        // The four bytes come back as sent: the shard grants war mode exactly as the client asked
        // for it.
        if (role == Role::Game && inWorld_ && settings_.grantsWarMode && packet.size() == 5)
            send(role, {ServerPacket(0x72).u8(packet[1]).u8(packet[2]).u8(packet[3]).u8(packet[4]).done()});
        return;
    case 0x34:
        if (role == Role::Game && inWorld_ && settings_.mobileWindows && packet.size() == 10 && packet[5] == 4)
            handleStatusRequest(packet);
        return;
    case 0xBF:
        if (role == Role::Game && inWorld_ && settings_.mobileWindows && packet.size() >= 6 && be16(packet, 3) == 6)
            handleParty(packet);
        return;
    case 0x6C:
        if (role == Role::Game && inWorld_ && settings_.mobileWindows && packet.size() == 19)
            handleTargetAnswer(packet);
        return;
    case 0xB5: // chat
    case 0xB3:
        if (role == Role::Game && inWorld_ && settings_.chat)
            handleChat(packet);
        return;
    case 0xA7: // a tip asked for: the tip of this shard
        if (role == Role::Game && inWorld_ && settings_.columnWindows && packet.size() == 4)
            sendTip();
        return;
    case 0x9B: // the help request: a menu of what the player needs help with
        if (role == Role::Game && inWorld_ && settings_.gameWindows)
            sendHelpMenu();
        return;
    case 0xB6: // a help text asked for
        if (role == Role::Game && inWorld_ && settings_.chat)
            handleHelpRequest(packet);
        return;
    case 0x75: // a rename of the renamable mobile
        if (role == Role::Game && inWorld_ && settings_.renamableMobile != 0 && packet.size() == 35)
            handleRename(packet);
        return;
    case 0x12: // a text command: the casts
    case 0x66: // book pages asked for or written
    case 0x93: // a book's title and author written
        if (packet[0] == 0x12 && role == Role::Game && inWorld_ && settings_.pageQueue && handlePageQueueCommand(packet))
            return;
        if (role == Role::Game && inWorld_ && settings_.booksAndSpells)
            handleBookOrSpell(packet);
        return;
    case 0x7D: // a menu choice
    case 0xAC: // a text query's reply
        if (role == Role::Game && inWorld_ && settings_.gameWindows)
            handleGameWindowAnswer(packet);
        return;
    case 0x56: // a map's course
        if (role == Role::Game && inWorld_ && settings_.gameWindows)
            handleCourse(packet);
        return;
    case 0xBB: // the player's greeting card given to a mobile
        // The card's mobile is read at bytes 5-8. The settings' callback hears every card; only
        // the answering mobile speaks.
        if (role == Role::Game && inWorld_ && packet.size() == 9) {
            if (settings_.greetingCards)
                settings_.greetingCards(be32(packet, 5));
            // The answering mobile thanks the player aloud, so the card is seen to arrive.
            if (be32(packet, 5) == settings_.answeringMobile)
                answerAloud(u"Thank you for the card, ");
        }
        return;
    case 0x73: // keep-alive: the same byte comes back
        // Keep-alive is answered on any role and in any phase, with its byte echoed.
        send(role, {ServerPacket(0x73).u8(packet[1]).done()});
        return;
    default: // the rest is recorded for the test (received())
        return;
    }
}

void ScriptedShard::checkPacket(Role role, const Bytes& packet)
{
    // Checks only the form of the packet; what it asks for is answered elsewhere. Every finding
    // goes to fail() and the packet is still handled.
    const long fixed = fixedLength(packet[0]);
    if (fixed < 0) {
        fail("an id past the packet table: " + hex(packet[0]));
        return;
    }
    // A variable-length packet must name its own size at bytes 1-2: a 20-byte 0xAD must read
    // 0x0014.
    if (fixed == 0 && (packet.size() < 3 || be16(packet, 1) != packet.size()))
        fail("a variable-length packet whose length field disagrees: " + hex(packet[0]));
    switch (packet[0]) {
    case 0x80:
    case 0xA0:
    case 0xA4:
        if (role != Role::Login)
            fail("a login packet on the game connection: " + hex(packet[0]));
        break;
    case 0x91:
    case 0x5D:
    case 0x00:
        if (role != Role::Game)
            fail("a game login packet on the login connection: " + hex(packet[0]));
        break;
    case 0xAD:
        // Mode, hue, font, language, then UTF-16 units ending in a zero unit; the keyword form
        // (mode bits 0xC0) carries packed keyword ids and UTF-8 text ending in a zero byte.
        if (packet.size() >= 4 && (packet[3] & 0xC0) == 0xC0) {
            // The plain form has a 12-byte header, whole UTF-16 units and a zero unit, so its size
            // is even and at least 14.
            if (packet.size() < 16 || packet[packet.size() - 1] != 0)
                fail("keyword speech without its ids and a terminated text");
        } else if (packet.size() < 14 || (packet.size() - 12) % 2 != 0 || packet[packet.size() - 1] != 0 ||
            packet[packet.size() - 2] != 0)
            fail("speech without whole units and a zero unit");
        break;
    default: break;
    }
}

void ScriptedShard::handleMoveRequest(const Bytes& packet)
{
    // The direction is in the low 3 bits (0 is north, counting clockwise as the dx and dy tables
    // below run). The sequence is at byte 2 and the walk key at bytes 3-6.
    const uint8_t direction = packet[1] & 7;
    const uint8_t sequence = packet[2];
    const uint32_t key = be32(packet, 3);
    if (sequence != expectedSequence_)
        fail("move request: sequence " + std::to_string(sequence) + ", expected " + std::to_string(expectedSequence_));
    const uint32_t wanted = walkKeys_.empty() ? 0 : walkKeys_.front();
    // A wrong key is recorded, but it is still used up and the move is still answered.
    if (key != wanted)
        fail("move request: walk key " + hex(key) + ", expected " + hex(wanted));
    if (!walkKeys_.empty())
        walkKeys_.pop_front();
    // After 255 the sequence goes on at 1, not 0; 0 is expected again only after a rejection
    // resets it.
    expectedSequence_ = sequence == 255 ? 1 : sequence + 1;
    // A request in a new direction only turns the player: the position stays, and the next request
    // in that direction moves. For example, facing east (2) at (100, 100), a request with
    // direction 2 moves to (101, 100).
    if (direction != facing_) { // a turn on the spot
        facing_ = direction;
        ++accepted_;
        send(Role::Game, {ServerPacket(0x22).u8(sequence).u8(1).done()});
        return;
    }
    static const int dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    static const int dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    const int nx = x_ + dx[direction], ny = y_ + dy[direction];
    // A refused step resends the current position, facing and height, and restarts the sequence at
    // 0 for the client's next request.
    if (nx < 0 || ny < 0 || !Walkable(static_cast<uint16_t>(nx), static_cast<uint16_t>(ny))) {
        ++rejected_;
        expectedSequence_ = 0;
        send(Role::Game,
             {ServerPacket(0x21).u8(sequence).u16(x_).u16(y_).u8(facing_).u8(static_cast<uint8_t>(z_)).done()});
        return;
    }
    x_ = static_cast<uint16_t>(nx);
    y_ = static_cast<uint16_t>(ny);
    z_ = LandZ(x_, y_);
    ++accepted_;
    send(Role::Game, {ServerPacket(0x22).u8(sequence).u8(1).done()});
}

void ScriptedShard::handleSpeech(const Bytes& packet)
{
    // Only the low 6 bits carry the mode; bits 0xC0 mark the keyword form.
    const uint8_t mode = packet[3] & 0x3F;
    const uint16_t hue = be16(packet, 4), font = be16(packet, 6);
    const std::string language = field(packet, 8, 4);
    std::u16string text;
    if ((packet[3] & 0xC0) == 0xC0 && packet.size() >= 14) {
        // Keyword form: the count and ids as 12-bit values, two in three bytes, then the UTF-8 text.
        const size_t values = (static_cast<size_t>(packet[12]) << 4 | packet[13] >> 4) + 1;
        const size_t at = 12 + values / 2 * 3 + values % 2 * 2;
        for (size_t i = at; i < packet.size() && packet[i] != 0;) {
            const uint8_t b = packet[i];
            // Decodes UTF-8 of one to three bytes per character into one UTF-16 unit each. A
            // sequence cut off by the packet's end keeps the bits read so far.
            const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
            char16_t unit = n == 1 ? b : n == 2 ? (b & 0x1F) : (b & 0x0F);
            for (size_t k = 1; k < n && i + k < packet.size(); ++k)
                unit = static_cast<char16_t>(unit << 6 | (packet[i + k] & 0x3F));
            text.push_back(unit);
            i += n;
        }
    } else {
        // The plain form's text starts at byte 12 as big-endian units and ends at the first zero
        // unit.
        for (size_t at = 12; at + 1 < packet.size(); at += 2) {
            const char16_t unit = static_cast<char16_t>(be16(packet, at));
            if (unit == 0)
                break;
            text.push_back(unit);
        }
    }
    // The page menu's commands (its "=tp" with a map letter) before the shard switch's "=tp".
    if (settings_.pageQueue && text.rfind(u"=", 0) == 0 && handlePageQueueWords(text))
        return;
    // Only after the page queue has passed on a "=" word does "=tp " count as the shard switch.
    if (text.rfind(u"=tp ", 0) == 0) {
        // The client switched to this shard and asks for its player's place: the world again.
        send(Role::Game, WorldPackets());
        return;
    }
    std::string said;
    for (char16_t unit : text)
        said.push_back(unit < 128 ? static_cast<char>(std::tolower(static_cast<int>(unit))) : '?');
    // These do not return: the player's words are still checked below and echoed as well.
    if (settings_.vendor != 0 && said.find("buy") != std::string::npos)
        openShop();
    else if (settings_.vendor != 0 && said.find("sell") != std::string::npos)
        offerSellList();
    else if (settings_.tradingMobile != 0 && said.find("trade") != std::string::npos && trade_.own == 0)
        startTrade(0);
    if (settings_.mobileWindows && handleMobileWindowWords(text))
        return;
    if (settings_.gameWindows && handleGameWindowWords(text))
        return;
    if (settings_.pageQueue && handlePageQueueWords(text))
        return;
    const std::string& name = playing_;
    // What no handler took is echoed as the player's own speech, and then repeated by the
    // answering mobile.
    ++echoed_;
    send(Role::Game, {UnicodeSpeechPacket(settings_.playerSerial, settings_.body, mode, hue, font, language, name, text)});
    for (const ShardObject& object : settings_.objects)
        if (object.mobile && object.serial == settings_.answeringMobile) {
            const std::u16string heard(name.begin(), name.end());
            send(Role::Game, {UnicodeSpeechPacket(object.serial, object.graphic, 0, 0x0035, font, language,
                                                  settings_.answeringName, heard + u" said: " + text)});
        }
}

void ScriptedShard::handleStatusRequest(const Bytes& packet)
{
    // Only the player and the mobiles among the objects are answered; any other serial gets
    // nothing.
    const uint32_t serial = be32(packet, 6);
    if (serial == settings_.playerSerial) {
        send(Role::Game, {StatusPacket()});
        return;
    }
    for (const ShardObject& o : settings_.objects)
        if (o.mobile && o.serial == serial) {
            ServerPacket p(0x11);
            // A pet may be renamed; a party member is no pet (its bar's name field would stand over its bars).
            const bool inParty = std::find(party_.begin(), party_.end(), serial) != party_.end();
            // The mobile's bar gets fixed hits of 30 out of 40. The rename flag is set only for
            // the renamable mobile while it is not in the party.
            p.u32(serial).text(o.name, 30).u16(30).u16(40).u8(serial == settings_.renamableMobile && !inParty ? 1 : 0).u8(0);
            send(Role::Game, {p.done()});
        }
}

void ScriptedShard::handleRename(const Bytes& packet)
{
    const uint32_t serial = be32(packet, 1);
    if (serial != settings_.renamableMobile)
        return;
    // The new name is read from the 30 bytes after the serial, up to the first zero. An empty name
    // leaves the mobile's name as it was.
    std::string name(reinterpret_cast<const char*>(packet.data() + 5), 30);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    for (ShardObject& o : settings_.objects)
        if (o.mobile && o.serial == serial && !name.empty())
            o.name = name;
    // A status request of type 4 for the renamed mobile is built and handled as if the client had
    // sent it, so the client's bar shows the new name.
    Bytes request{0x34, 0xED, 0xED, 0xED, 0xED, 4, 0, 0, 0, 0};
    request[6] = static_cast<uint8_t>(serial >> 24);
    request[7] = static_cast<uint8_t>(serial >> 16);
    request[8] = static_cast<uint8_t>(serial >> 8);
    request[9] = static_cast<uint8_t>(serial);
    handleStatusRequest(request);
}

void ScriptedShard::sendPartyList()
{
    ServerPacket p(0xBF);
    // Sub-command 6, operation 1: the member count, then each member's serial. The player is among
    // them.
    p.u16(6).u8(1).u8(static_cast<uint32_t>(party_.size()));
    for (uint32_t member : party_)
        p.u32(member);
    send(Role::Game, {p.done()});
}

void ScriptedShard::handleParty(const Bytes& packet)
{
    // The party operation is at byte 5 and a member serial, where there is one, at bytes 6-9.
    const uint8_t operation = packet[5];
    if (operation == 1) { // add: the server asks whom
        partyAddPending_ = true;
        // Asks the client for a target. The answer is taken only while partyAddPending_ is set, by
        // handleTargetAnswer.
        send(Role::Game, {ServerPacket(0x6C).u8(0).u32(0x0000A77E).u8(0).u32(0).u16(0).u16(0).u8(0).u8(0).u16(0).done()});
    } else if (operation == 2 && packet.size() >= 10) { // remove or leave: the party ends
        const uint32_t removed = be32(packet, 6);
        if (!party_.empty())
            send(Role::Game, {ServerPacket(0xBF).u16(6).u8(2).u8(0).u32(removed).done()});
        party_.clear();
    } else if ((operation == 3 || operation == 4) && settings_.chat) { // a party line
        handlePartyLine(packet);
    } else if (operation == 8 && packet.size() >= 10) { // the invitation accepted
        // An accepted invitation makes a party of the inviter and the player, replacing any party
        // there was.
        party_ = {be32(packet, 6), settings_.playerSerial};
        sendPartyList();
    }
}

void ScriptedShard::handleTargetAnswer(const Bytes& packet)
{
    if (!partyAddPending_)
        return;
    // The pending add ends with any target answer, even one that names no known mobile; that one
    // adds nobody.
    partyAddPending_ = false;
    const uint32_t serial = be32(packet, 7);
    for (const ShardObject& o : settings_.objects)
        if (o.mobile && o.serial == serial) {
            if (party_.empty())
                party_.push_back(settings_.playerSerial);
            party_.push_back(serial);
            sendPartyList();
        }
}

bool ScriptedShard::handleMobileWindowWords(const std::u16string& text)
{
    // "fight" and "invite" act on the first mobile among the objects; without one they fall
    // through to the other handlers.
    uint32_t other = 0;
    for (const ShardObject& o : settings_.objects)
        if (o.mobile && other == 0)
            other = o.serial;
    if (text == u"point") {
        // The pointer is placed six cells east and six north of the player's current cell.
        send(Role::Game, {ServerPacket(0xBA).u8(1).u16(static_cast<uint32_t>(x_ + 6)).u16(static_cast<uint32_t>(y_ - 6)).done()});
        return true;
    }
    if (text == u"point off") {
        send(Role::Game, {ServerPacket(0xBA).u8(0).u16(0).u16(0).done()});
        return true;
    }
    if (text == u"fight" && other != 0) {
        send(Role::Game, {ServerPacket(0xAA).u32(other).done()});
        return true;
    }
    if (text == u"invite" && other != 0) {
        send(Role::Game, {ServerPacket(0xBF).u16(6).u8(7).u32(other).done()});
        return true;
    }
    return false;
}

void ScriptedShard::handleNameRequest(const Bytes& packet)
{
    // The name comes back as a label over the object (speech type 6); unknown serials get none.
    const uint32_t serial = be32(packet, 1);
    std::string name;
    uint16_t graphic = 0;
    if (serial == settings_.playerSerial) {
        name = playing_;
        graphic = settings_.body;
    } else if (const Item* found = item(serial)) {
        // A stack names its amount: 120 gold coins give "120 gold coins".
        name = found->amount > 1 ? std::to_string(found->amount) + " " + found->name : found->name;
        graphic = found->graphic;
    } else {
        for (const ShardObject& object : settings_.objects)
            if (object.mobile && object.serial == serial) {
                name = object.name;
                graphic = object.graphic;
            }
    }
    if (name.empty())
        return;
    // An item whose property list has a title of its own is named by that list's window: a label
    // as well would show the name twice over the item. One titled only "an item" keeps its label.
    const Item* found = item(serial);
    // For example, with item properties on, the coins (title 3) get only their property list. An
    // unknown graphic (title 5) gets the label and the list.
    const bool listed = found != nullptr && settings_.itemProperties;
    if (!listed || itemTitle(found->graphic) == kGenericItemTitle)
        send(Role::Game, {UnicodeSpeechPacket(serial, graphic, 6, 0x03B2, 3, "ENU", name,
                                              std::u16string(name.begin(), name.end()))});
    if (listed)
        send(Role::Game, {itemPropertiesPacket(*found, contentsOf(serial).size())});
}

void ScriptedShard::handleMobileNameRequest(uint32_t serial)
{
    std::string name;
    if (serial == settings_.playerSerial)
        name = playing_;
    // A mobile among the objects with the player's serial would override the player's name.
    for (const ShardObject& object : settings_.objects)
        if (object.mobile && object.serial == serial)
            name = object.name;
    if (!name.empty())
        send(Role::Game, {ServerPacket(0x98).u32(serial).text0(name).done()});  // a name of 30 characters keeps its terminator
}

// ---- Items: opening containers, lifting, dropping --------------------------------------------

uint16_t ScriptedShard::ContainerGump(uint16_t graphic)
{
    // Only these graphics open as containers. handleUse, handleDrop and AddShardVendor use a
    // nonzero gump to mean "container".
    switch (graphic) {
    case 0x0E75: return 60; // backpack
    case 0x0E76: return 61; // bag
    default: return 0;
    }
}

// Layout: serial, graphic, a zero byte, amount, x, y, container, hue. An item's name and layer are
// not sent.
Bytes ScriptedShard::ContainerItemPacket(const Item& item)
{
    return ServerPacket(0x25)
        .u32(item.serial).u16(item.graphic).u8(0).u16(item.amount).u16(item.x).u16(item.y)
        .u32(item.container).u16(item.hue)
        .done();
}

Bytes ScriptedShard::PlacedItemPacket(const Item& item)
{
    // An item inside something is sent as a container item; one on the ground in the same form
    // WorldPackets uses for objects.
    if (item.container != 0)
        return ContainerItemPacket(item);
    ServerPacket p(0x1A);
    p.u32(item.serial | (item.amount != 1 ? 0x80000000u : 0)).u16(item.graphic);
    if (item.amount != 1)
        p.u16(item.amount);
    p.u16(item.x).u16(static_cast<uint32_t>(item.y) | (item.hue != 0 ? 0x8000u : 0)).u8(static_cast<uint8_t>(item.z));
    if (item.hue != 0)
        p.u16(item.hue);
    return p.done();
}

void ScriptedShard::resetItems()
{
    items_.clear();
    lifted_ = 0;
    prices_.clear();
    // Gold and the open trade start again, so a restart or a new play loses what the last session
    // bought, sold or traded.
    gold_ = settings_.gold;
    trade_ = {};
    // The vendor's stock becomes items in the goods container, each with its price kept apart in
    // prices_.
    for (const ShardSettings::Good& g : settings_.stock) {
        items_.push_back({g.serial, g.graphic, g.amount, 0, 0, 0, 0, settings_.vendorGoods, g.name});
        prices_.emplace_back(g.serial, g.price);
    }
    // What the player wears is the player's too: it can be taken off and put on again.
    const ShardSettings::Looks& looks = settings_.looks;
    for (const auto& [serial, graphic, hue, layer] :
         {std::tuple{kPlayerHair, looks.hair, looks.hairHue, uint8_t{11}},
          std::tuple{kPlayerBeard, looks.beard, looks.beardHue, uint8_t{16}},
          std::tuple{kPlayerShirt, looks.shirt, looks.shirtHue, uint8_t{5}},
          std::tuple{kPlayerPants, looks.pants, looks.pantsHue, uint8_t{4}},
          std::tuple{kPlayerHeldLight, looks.heldLight, uint16_t{0}, uint8_t{2}}})
        if (graphic != 0)
            items_.push_back({serial, graphic, 1, hue, 0, 0, 0, settings_.playerSerial, "", layer});
    // Mobiles are skipped together with what they wear, so the vendor's shop containers are never
    // items; only the stock above lies in them.
    for (const ShardObject& object : settings_.objects) {
        if (object.mobile)
            continue;
        items_.push_back({object.serial, object.graphic, object.amount, object.hue, object.x, object.y,
                          LandZ(object.x, object.y), 0, object.name});
        for (const ShardObject::Content& c : object.contents)
            items_.push_back({c.serial, c.graphic, c.amount, c.hue, c.x, c.y, 0, object.serial, c.name});
    }
}

// A linear search that returns the first item with that serial. The pointer holds only until
// items_ next changes.
const ScriptedShard::Item* ScriptedShard::item(uint32_t serial) const
{
    for (const Item& i : items_)
        if (i.serial == serial)
            return &i;
    return nullptr;
}

// The item on the pointer is left out, so a lifted item vanishes from every container listing
// until it is dropped.
std::vector<ScriptedShard::Item> ScriptedShard::contentsOf(uint32_t container) const
{
    std::vector<Item> out;
    for (const Item& i : items_)
        if (i.container == container && i.serial != lifted_)
            out.push_back(i);
    return out;
}

void ScriptedShard::handleUse(const Bytes& packet)
{
    const uint32_t serial = be32(packet, 1) & 0x7FFFFFFF;
    // The order decides what a use means: game windows first, then the vendor's shop, then a
    // paperdoll, then a container.
    if (settings_.gameWindows && handleGameWindowUse(serial))
        return;
    if (serial != 0 && serial == settings_.vendor) {
        openShop();
        return;
    }
    // A mobile used opens its paperdoll.
    std::string title;
    if (serial == settings_.playerSerial)
        title = playing_;
    for (const ShardObject& o : settings_.objects)
        if (o.mobile && o.serial == serial)
            title = o.name;
    if (!title.empty()) {
        // The paperdoll's title is 60 bytes; the flag byte is 2 only for the player's own
        // paperdoll.
        send(Role::Game, {ServerPacket(0x88).u32(serial).text(title, 60).u8(serial == settings_.playerSerial ? 2 : 0).done()});
        return;
    }
    const Item* used = item(serial);
    if (used == nullptr || serial == lifted_)
        return; // unknown objects: nothing to open
    const uint16_t gump = ContainerGump(used->graphic);
    if (gump == 0)
        return;
    // The container opens before its contents arrive. An empty container still gets a contents
    // packet with a count of 0.
    std::vector<Bytes> out{ServerPacket(0x24).u32(serial).u16(gump).done()};
    const std::vector<Item> inside = contentsOf(serial);
    ServerPacket contents(0x3C);
    contents.u16(static_cast<uint32_t>(inside.size()));
    for (const Item& i : inside)
        contents.u32(i.serial).u16(i.graphic).u8(0).u16(i.amount).u16(i.x).u16(i.y).u32(i.container).u16(i.hue);
    out.push_back(contents.done());
    send(Role::Game, out);
}

void ScriptedShard::handlePickUp(const Bytes& packet)
{
    const uint32_t serial = be32(packet, 1);
    // An amount of 0, or the whole stack, lifts the item as it is.
    const uint16_t amount = be16(packet, 5);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.serial == serial; });
    // Reason 0: the item cannot be lifted (unknown, hair or a beard, or something is on the
    // pointer already).
    const bool grown = it != items_.end() && it->container == settings_.playerSerial && (it->layer == 11 || it->layer == 16);
    // Lifting more than the stack holds, or lifting while something is already on the pointer, is
    // refused with reason 0.
    if (it == items_.end() || grown || lifted_ != 0 || amount > it->amount) {
        send(Role::Game, {ServerPacket(0x27).u8(0).done()});
        return;
    }
    lifted_ = serial;
    if (amount == 0 || amount == it->amount)
        return;
    // A split: the rest stays where it was as a new item.
    Item rest = *it;
    rest.serial = nextSerial_++;
    rest.amount = static_cast<uint16_t>(it->amount - amount);
    it->amount = amount;
    items_.push_back(rest);
    send(Role::Game, {PlacedItemPacket(rest)});
}

void ScriptedShard::handleDrop(const Bytes& packet)
{
    const uint32_t serial = be32(packet, 1);
    const uint16_t x = be16(packet, 5), y = be16(packet, 7);
    const int8_t z = static_cast<int8_t>(packet[9]);
    const uint32_t target = be32(packet, 10);
    // Only the item on the pointer can be dropped; anything else is recorded and changes nothing.
    if (serial != lifted_ || lifted_ == 0) {
        fail("a drop of an item that was not lifted: " + hex(serial));
        return;
    }
    lifted_ = 0;
    auto find = [&](uint32_t s) {
        return std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.serial == s; });
    };
    auto dropped = find(serial);
    if (dropped == items_.end())
        return;
    // A target of 0xFFFFFFFF puts the item on the ground at the given cell and height.
    if (target == 0xFFFFFFFF) {
        dropped->container = 0;
        dropped->x = x;
        dropped->y = y;
        dropped->z = z;
        send(Role::Game, {PlacedItemPacket(*dropped)});
        return;
    }
    if (target != 0 && target == settings_.tradingMobile && trade_.own == 0) {
        // Dropped on the trading partner: a trade opens with the item offered.
        startTrade(serial);
        return;
    }
    auto onto = find(target);
    // A target that is no known item, or is the item itself, takes the item away: it is deleted
    // from the shard and from the client.
    if (onto == items_.end() || onto == dropped) {
        // A mobile or nothing the shard knows: the item is given away.
        const uint32_t gone = dropped->serial;
        items_.erase(dropped);
        send(Role::Game, {ServerPacket(0x1D).u32(gone).done()});
        return;
    }
    if (ContainerGump(onto->graphic) != 0) {
        dropped->container = onto->serial;
        // 0xFFFF for x or y means "anywhere": the item goes to (50, 70) in the container.
        dropped->x = x == 0xFFFF ? 50 : x;
        dropped->y = y == 0xFFFF ? 70 : y;
        dropped->z = 0;
        send(Role::Game, {ContainerItemPacket(*dropped)});
        return;
    }
    // A matching graphic and hue join the stack. For example, 20 coins dropped on 100 give a stack
    // of 120, and the dropped item is deleted.
    if (onto->graphic == dropped->graphic && onto->hue == dropped->hue) {
        // Joined to the stack: the dropped item is gone and the stack shows its new amount.
        onto->amount = static_cast<uint16_t>(onto->amount + dropped->amount);
        // The joined stack is copied before the erase, because the erase moves the items after it
        // and the iterator may no longer point at the stack.
        const Item joined = *onto;
        const uint32_t gone = dropped->serial;
        items_.erase(dropped);
        send(Role::Game, {ServerPacket(0x1D).u32(gone).done(), PlacedItemPacket(joined)});
        return;
    }
    // Not a container nor a stack: it lands in the target's place, on the ground on top of it
    // (drawn over it, not hidden under it); the client is told, or it would show the item where
    // it was lifted from.
    dropped->container = onto->container;
    dropped->x = onto->x;
    dropped->y = onto->y;
    // On the ground, the item sits one above the target's height (at most 127); inside a container
    // it takes the target's place as it is.
    dropped->z = static_cast<int8_t>(onto->container == 0 ? std::min(onto->z + 1, 127) : onto->z);
    send(Role::Game, {PlacedItemPacket(*dropped)});
}

void ScriptedShard::handleEquip(const Bytes& packet)
{
    const uint32_t serial = be32(packet, 1);
    if (serial != lifted_ || lifted_ == 0) {
        fail("an equip of an item that was not lifted: " + hex(serial));
        return;
    }
    lifted_ = 0;
    auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.serial == serial; });
    if (it == items_.end())
        return;
    // The item is worn, and still the wearer's: it can be taken off again.
    it->container = be32(packet, 6);
    it->layer = packet[5];
    it->x = it->y = 0;
    it->z = 0;
    const Item& worn = *it;
    send(Role::Game, {ServerPacket(0x2E).u32(worn.serial).u16(worn.graphic).u8(0).u8(worn.layer).u32(worn.container)
                          .u16(worn.hue).done()});
}

// ---- The vendor and the trading partner ------------------------------------------------------

void AddShardVendor(ShardSettings& s)
{
    // Call after DefaultShardObjects: the trading partner and the container that purchases go into
    // are looked up among the objects already set.
    ShardObject vendor;
    vendor.serial = 0x00000303;
    vendor.graphic = 400;
    vendor.mobile = true;
    // Two cells up from the player's start, clear of the backpack and the other character.
    vendor.x = s.startX;
    vendor.y = static_cast<uint16_t>(s.startY - 2);
    vendor.hue = 0x83EA;
    vendor.name = "Vera the vendor";
    s.vendorGoods = 0x40000310;
    s.vendorBought = 0x40000311;
    // The vendor's two shop containers hang on layers 26 and 27 as worn items. Their serials are
    // what the buy and the shop window name.
    vendor.contents.push_back({0x40000312, 0x1517, 5, 0, 0, 1, 0x0021, "a shirt"});
    vendor.contents.push_back({s.vendorGoods, 0x0E75, 26, 0, 0, 1, 0, "goods"});
    vendor.contents.push_back({s.vendorBought, 0x0E75, 27, 0, 0, 1, 0, "bought goods"});
    s.objects.push_back(vendor);
    s.vendor = vendor.serial;
    // Stock fields are serial, graphic, amount, price and name: 20 bottles at 5 each and 4 gems at
    // 30. The vendor buys gems back at 15 and bottles at 2.
    s.stock = {{0x40000320, 0x0F0E, 20, 5, "a bottle"}, {0x40000321, 0x0F10, 4, 30, "a gem"}};
    s.buys = {{0x0F10, 15}, {0x0F0E, 2}};
    s.gold = 500;
    for (const ShardObject& o : s.objects)
        if (o.mobile && o.serial == 0x00000202)
            s.tradingMobile = o.serial;
    // Purchases and trade returns go into the first container object on the ground, which is the
    // backpack in the default world.
    for (const ShardObject& o : s.objects)
        if (!o.mobile && ScriptedShard::ContainerGump(o.graphic) != 0 && s.purchasesInto == 0)
            s.purchasesInto = o.serial;
}

// The gold field is gold_, so it shows every purchase, sale and trade of this session.
Bytes ScriptedShard::StatusPacket() const
{
    // One record of the player answers every status request, the shop's and the trade's alike.
    const ShardSettings::Status& st = settings_.status;
    return ServerPacket(0x11)
        .u32(settings_.playerSerial).text(playing_, 30).u16(st.hits).u16(st.maxHits).u8(0).u8(1)
        .u8(0).u16(st.str).u16(st.dex).u16(st.intel).u16(st.stamina).u16(st.maxStamina).u16(st.mana)
        .u16(st.maxMana).u32(gold_).u16(st.armor).u16(st.weight)
        .done();
}

// Gives empty bytes when no object has the vendor's serial.
Bytes ScriptedShard::VendorSays(const std::string& text) const
{
    for (const ShardObject& o : settings_.objects)
        if (o.serial == settings_.vendor)
            return UnicodeSpeechPacket(o.serial, o.graphic, 0, 0x0035, 3, "ENU", o.name,
                                       std::u16string(text.begin(), text.end()));
    return {};
}

// For example, with a bottle and then a gem in the goods container, the price list names the gem
// first. The shop window (gump 48 on the vendor) goes out last, after the gold.
void ScriptedShard::openShop()
{
    // The goods into the shop containers, their prices (in the order the client lists them:
    // the last sent first), the shop window, and the gold the bill shows.
    std::vector<Bytes> out;
    for (uint32_t container : {settings_.vendorGoods, settings_.vendorBought}) {
        const std::vector<Item> inside = contentsOf(container);
        // An empty container is left out entirely, with no contents and no price list.
        if (inside.empty())
            continue;
        ServerPacket contents(0x3C);
        contents.u16(static_cast<uint32_t>(inside.size()));
        for (const Item& i : inside)
            contents.u32(i.serial).u16(i.graphic).u8(0).u16(i.amount).u16(i.x).u16(i.y).u32(i.container).u16(i.hue);
        out.push_back(contents.done());
        ServerPacket prices(0x74);
        prices.u32(container).u8(static_cast<uint32_t>(inside.size()));
        for (auto it = inside.rbegin(); it != inside.rend(); ++it) {
            uint32_t price = 0;
            for (const auto& [serial, p] : prices_)
                if (serial == it->serial)
                    price = p;
            prices.u32(price).u8(static_cast<uint32_t>(it->name.size() + 1)).text0(it->name);
        }
        out.push_back(prices.done());
    }
    out.push_back(StatusPacket());
    out.push_back(ServerPacket(0x24).u32(settings_.vendor).u16(48).done());
    send(Role::Game, out);
}

void ScriptedShard::offerSellList()
{
    ServerPacket list(0x9E);
    std::vector<Item> offered;
    // Only what lies in the purchase container and has a buying price is offered. The price is
    // that of the last matching entry in `buys`.
    for (const Item& i : contentsOf(settings_.purchasesInto))
        for (const auto& [graphic, price] : settings_.buys)
            if (graphic == i.graphic)
                offered.push_back(i);
    if (offered.empty()) {
        send(Role::Game, {VendorSays("You have nothing I would buy.")});
        return;
    }
    list.u32(settings_.vendor).u16(static_cast<uint32_t>(offered.size()));
    for (const Item& i : offered) {
        uint16_t price = 0;
        for (const auto& [graphic, p] : settings_.buys)
            if (graphic == i.graphic)
                price = p;
        list.u32(i.serial).u16(i.graphic).u16(i.hue).u16(i.amount).u16(price).u16(static_cast<uint32_t>(i.name.size()));
        list.bytes(Bytes(i.name.begin(), i.name.end()));
    }
    send(Role::Game, {list.done()});
}

void ScriptedShard::handleBuy(const Bytes& packet)
{
    // The vendor's serial is at bytes 3-6 and the flag at byte 7 must be 2. Each entry is 7 bytes:
    // the serial at offset 1 and the amount at offset 5.
    if (packet.size() < 8 || be32(packet, 3) != settings_.vendor || packet[7] != 2 || (packet.size() - 8) % 7 != 0) {
        fail("a buy order that is not for the vendor or not of whole entries");
        return;
    }
    // The first pass only checks and adds up, so an invalid entry or too little gold leaves the
    // stock and gold_ as they were.
    uint64_t total = 0;
    for (size_t at = 8; at + 7 <= packet.size(); at += 7) {
        const uint32_t serial = be32(packet, at + 1);
        const uint16_t amount = be16(packet, at + 5);
        const Item* good = item(serial);
        // Each entry is checked against the stock on its own: two entries for the same good are
        // not added together here.
        if (good == nullptr || good->container != settings_.vendorGoods || amount > good->amount || amount == 0) {
            fail("a buy order for goods the vendor does not have: " + hex(serial));
            return;
        }
        for (const auto& [s, price] : prices_)
            if (s == serial)
                total += static_cast<uint64_t>(price) * amount;
    }
    // For example, 3 bottles at 5 and 1 gem at 30 cost 45, so 500 gold becomes 455. A total above
    // gold_ is refused with the vendor's words and a 0x3B flag of 1.
    if (total > gold_) {
        send(Role::Game, {VendorSays("You cannot afford that."), ServerPacket(0x3B).u32(settings_.vendor).u8(1).done()});
        return;
    }
    std::vector<Bytes> out;
    for (size_t at = 8; at + 7 <= packet.size(); at += 7) {
        const uint32_t serial = be32(packet, at + 1);
        const uint16_t amount = be16(packet, at + 5);
        auto good = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.serial == serial; });
        good->amount = static_cast<uint16_t>(good->amount - amount);
        Item bought = *good;
        bought.serial = nextSerial_++;
        bought.amount = amount;
        bought.container = settings_.purchasesInto;
        // Bought items are spread along a row in the purchase container by their new serial:
        // serial 105 lands at x 90.
        bought.x = static_cast<uint16_t>(40 + 10 * (bought.serial % 8));
        bought.y = 70;
        if (good->amount == 0)
            items_.erase(good);
        items_.push_back(bought);
        out.push_back(ContainerItemPacket(bought));
    }
    gold_ -= static_cast<uint32_t>(total);
    ++ordersFilled_;
    out.push_back(StatusPacket());
    out.push_back(ServerPacket(0x3B).u32(settings_.vendor).u8(0).done());
    out.push_back(VendorSays("The total of thy purchase is " + std::to_string(total) + " gold."));
    send(Role::Game, out);
}

void ScriptedShard::handleSell(const Bytes& packet)
{
    // The entry count is at bytes 7-8, and each entry is 6 bytes of serial and amount. For
    // example, 2 entries make a 21-byte packet.
    if (packet.size() < 9 || be32(packet, 3) != settings_.vendor || packet.size() != 9u + 6u * be16(packet, 7)) {
        fail("a sale that is not to the vendor or not of whole entries");
        return;
    }
    std::vector<Bytes> out;
    uint64_t paid = 0;
    for (size_t at = 9; at + 6 <= packet.size(); at += 6) {
        const uint32_t serial = be32(packet, at);
        const uint16_t amount = be16(packet, at + 4);
        auto sold = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.serial == serial; });
        uint16_t price = 0;
        if (sold != items_.end())
            for (const auto& [graphic, p] : settings_.buys)
                if (graphic == sold->graphic)
                    price = p;
        // An entry the vendor does not buy is recorded and skipped; the other entries are still
        // paid and counted as one order.
        if (sold == items_.end() || sold->container != settings_.purchasesInto || price == 0 || amount == 0 ||
            amount > sold->amount) {
            fail("a sale of an item the vendor does not buy: " + hex(serial));
            continue;
        }
        // For example, selling 2 gems at 15 pays 30. A partly sold stack is resent with what is
        // left, and a stack sold out is deleted.
        paid += static_cast<uint64_t>(price) * amount;
        sold->amount = static_cast<uint16_t>(sold->amount - amount);
        if (sold->amount == 0) {
            items_.erase(sold);
            out.push_back(ServerPacket(0x1D).u32(serial).done());
        } else {
            out.push_back(ContainerItemPacket(*sold));
        }
    }
    gold_ += static_cast<uint32_t>(paid);
    ++ordersFilled_;
    out.push_back(StatusPacket());
    out.push_back(ServerPacket(0x3B).u32(settings_.vendor).u8(0).done());
    send(Role::Game, out);
}

void ScriptedShard::startTrade(uint32_t offered)
{
    // Without the trading partner among the objects, nothing opens and no serials are used.
    const ShardObject* partner = nullptr;
    for (const ShardObject& o : settings_.objects)
        if (o.mobile && o.serial == settings_.tradingMobile)
            partner = &o;
    if (partner == nullptr)
        return;
    trade_ = {};
    // Each trade gets two new box serials; trade_.own being nonzero is what marks a trade as open
    // elsewhere.
    trade_.own = nextSerial_++;
    trade_.theirs = nextSerial_++;
    // The two trade containers are held by the traders; the partner offers a gem.
    Item own{trade_.own, 0x0E75, 1, 0, 0, 0, 0, settings_.playerSerial, "a trade"};
    Item theirs{trade_.theirs, 0x0E75, 1, 0, 0, 0, 0, partner->serial, "a trade"};
    // The partner's gift is a red gem that lies in the partner's box from the start.
    Item gift{nextSerial_++, 0x0F10, 1, kShardRedGemHue, 40, 20, 0, trade_.theirs, "a red gem"};
    items_.push_back(own);
    items_.push_back(theirs);
    items_.push_back(gift);
    std::vector<Bytes> out{ContainerItemPacket(own), ContainerItemPacket(theirs), ContainerItemPacket(gift)};
    if (auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.serial == offered; });
        offered != 0 && it != items_.end()) {
        it->container = trade_.own;
        it->x = 30;
        it->y = 20;
        out.push_back(ContainerItemPacket(*it));
    }
    // Operation 0 opens the window with the partner, both boxes and the partner's name.
    out.push_back(ServerPacket(0x6F).u8(0).u32(partner->serial).u32(trade_.own).u32(trade_.theirs).u8(1)
                      .text0(partner->name).done());
    send(Role::Game, out);
}

void ScriptedShard::endTrade(bool completed)
{
    std::vector<Bytes> out;
    const uint32_t own = trade_.own, theirs = trade_.theirs;
    // Completed: the partner takes what the player offered and the player gets the partner's
    // offer; cancelled: the player's offer goes back and the partner keeps its own.
    for (auto it = items_.begin(); it != items_.end();) {
        // On completion the player's offer is deleted, and the partner's offer goes to the
        // purchase container at (60, 60).
        if (it->container == own && completed) {
            out.push_back(ServerPacket(0x1D).u32(it->serial).done());
            it = items_.erase(it);
            continue;
        }
        if ((it->container == own && !completed) || (it->container == theirs && completed)) {
            it->container = settings_.purchasesInto;
            it->x = 60;
            it->y = 60;
            out.push_back(ContainerItemPacket(*it));
        } else if (it->container == theirs) {
            out.push_back(ServerPacket(0x1D).u32(it->serial).done());
            it = items_.erase(it);
            continue;
        }
        ++it;
    }
    // Finally the two boxes themselves go, and operation 1 closes the window.
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                                [&](const Item& i) { return i.serial == own || i.serial == theirs; }),
                 items_.end());
    out.push_back(ServerPacket(0x6F).u8(1).u32(own).u32(0).u32(0).u8(0).done());
    trade_ = {};
    if (completed)
        ++tradesCompleted_;
    else
        ++tradesCancelled_;
    send(Role::Game, out);
    // The partner says so when the goods changed hands (the trade window only closes).
    if (completed && settings_.tradingMobile == settings_.answeringMobile)
        answerAloud(u"A fair trade, ");
}

// Nothing is said when the answering mobile is 0 or is not among the objects. The words end with
// the player's name and a full stop.
void ScriptedShard::answerAloud(const std::u16string& words)
{
    for (const ShardObject& object : settings_.objects)
        if (object.mobile && object.serial == settings_.answeringMobile && settings_.answeringMobile != 0) {
            const std::u16string player(playing_.begin(), playing_.end());
            send(Role::Game, {UnicodeSpeechPacket(object.serial, object.graphic, 0, 0x0035, 3, "ENU",
                                                  settings_.answeringName, words + player + u".")});
        }
}

void ScriptedShard::handleTrade(const Bytes& packet)
{
    // The trade packet is a fixed 17 bytes: the action at byte 3, the player's box at bytes 4-7,
    // and the accept state at bytes 8-11.
    if (packet.size() != 17) {
        fail("a secure trade packet of " + std::to_string(packet.size()) + " bytes");
        return;
    }
    const uint8_t action = packet[3];
    const uint32_t serial = be32(packet, 4);
    if (trade_.own == 0 || serial != trade_.own) {
        fail("a secure trade packet for a trade that is not open: " + hex(serial));
        return;
    }
    if (action == 1) {
        endTrade(false);
        return;
    }
    if (action != 2) {
        fail("a secure trade action the client does not send: " + std::to_string(action));
        return;
    }
    // The accept state can be set or cleared. Each change is confirmed with the player's box
    // ticked or not and the partner's box clear.
    trade_.ownAccepted = be32(packet, 8) != 0;
    std::vector<Bytes> out{ServerPacket(0x6F).u8(2).u32(trade_.own).u32(trade_.ownAccepted ? 1 : 0).u32(0).u8(0).done()};
    send(Role::Game, out);
    // With tradePartnerWaits a test calls tradePartnerAccepts() itself when the partner should
    // agree.
    if (!trade_.ownAccepted || settings_.tradePartnerWaits)
        return;
    tradePartnerAccepts();
}

void ScriptedShard::tradePartnerAccepts()
{
    // Does nothing when no trade is open. Without the player's accept, only the partner's box is
    // ticked and the trade stays open.
    if (trade_.own == 0)
        return;
    // Both boxes ticked, then the goods change hands; without the player's accept, only the partner's box.
    send(Role::Game, {ServerPacket(0x6F).u8(2).u32(trade_.own).u32(trade_.ownAccepted ? 1 : 0).u32(1).u8(0).done()});
    if (trade_.ownAccepted)
        endTrade(true);
}

// ---- Chat ----------------------------------------------------------------------------------

namespace {

/** Zero-terminated big-endian UTF-16 text from a packet offset. */
std::u16string utf16At(const Bytes& packet, size_t at)
{
    // Reads big-endian units up to a zero unit or the packet's end; an odd last byte is ignored.
    std::u16string text;
    for (; at + 1 < packet.size(); at += 2) {
        const char16_t unit = static_cast<char16_t>(packet[at] << 8 | packet[at + 1]);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

ServerPacket& utf16z(ServerPacket& p, const std::u16string& text)
{
    for (char16_t unit : text)
        p.u16(unit);
    return p.u16(0);
}

// Layout: the type, a 4-byte language, then two zero-terminated big-endian UTF-16 texts. The
// second text is empty unless given.
Bytes chatMessage(uint16_t type, const std::u16string& first, const std::u16string& second = u"")
{
    ServerPacket p(0xB2);
    p.u16(type).text("ENU", 4);
    utf16z(p, first);
    utf16z(p, second);
    return p.done();
}

// A chat line has the language before its type, the reverse of chatMessage's order.
Bytes chatLine(uint16_t type, const std::u16string& text)
{
    ServerPacket p(0xB3);
    p.text("ENU", 4).u16(type);
    utf16z(p, text);
    return p.done();
}

// Party sub-command 6, operation 4: the sender's serial, then the text.
Bytes partyLine(uint32_t sender, const std::u16string& text)
{
    ServerPacket p(0xBF);
    p.u16(6).u8(4).u32(sender);
    utf16z(p, text);
    return p.done();
}

// Two fixed conferences. Only the hall needs a password, and the open-chat answer marks it with
// "1".
const std::u16string kSquare = u"Brindle Square", kHall = u"Guild Hall", kHallPassword = u"guild";

} // namespace

// Joining sends the conference's name and both members, each name prefixed with "0", then the
// player's join.
void ScriptedShard::joinConference(const std::u16string& conference)
{
    const std::u16string other(settings_.answeringName.begin(), settings_.answeringName.end());
    chatConference_ = conference;
    send(Role::Game, {chatMessage(1008, u""), chatMessage(1009, conference), chatMessage(1006, u"0" + chatName_),
                      chatMessage(1006, u"0" + other), chatMessage(1, chatName_)});
}

void ScriptedShard::handleChat(const Bytes& packet)
{
    if (packet[0] == 0xB5) {
        if (packet.size() != 64) {
            fail("an open-chat request that is not 64 bytes");
            return;
        }
        // The name is read at byte 2 and cut to 30 units. An empty name falls back to the played
        // character's.
        chatName_ = utf16At(packet, 2);
        if (chatName_.size() > 30)
            chatName_.resize(30);
        if (chatName_.empty())
            chatName_ = std::u16string(playing_.begin(), playing_.end());
        chatConference_.clear();
        send(Role::Game, {chatMessage(1005, chatName_), chatMessage(1000, kSquare, u"0"),
                          chatMessage(1000, kHall, u"1"), chatMessage(1008, u"")});
        return;
    }
    if (packet.size() < 11) {
        fail("a chat command without its letter and terminator");
        return;
    }
    if (chatName_.empty()) {
        fail("a chat command before chat was opened");
        return;
    }
    // The command's letter is read at bytes 7-8 and its argument from byte 9.
    const char16_t letter = static_cast<char16_t>(be16(packet, 7));
    const std::u16string argument = utf16At(packet, 9);
    const std::u16string other(settings_.answeringName.begin(), settings_.answeringName.end());
    switch (letter) {
    case u'b': {
        // "name" and, for a conference with a password, the password after a blank.
        std::u16string name = argument, password;
        // For example, "\"Guild Hall\" guild": the closing quote is at 11, so the password starts
        // at 13 ("guild") and the name is "Guild Hall".
        if (!name.empty() && name[0] == u'"') {
            const size_t close = name.find(u'"', 1);
            password = close == std::u16string::npos || close + 2 > name.size() ? u"" : name.substr(close + 2);
            name = name.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1);
        }
        // An unknown conference gets message 4, and the hall with a wrong or missing password gets
        // message 5.
        if (name != kSquare && name != kHall)
            send(Role::Game, {chatMessage(4, name)});
        else if (name == kHall && password != kHallPassword)
            send(Role::Game, {chatMessage(5, name)});
        else
            joinConference(name);
        return;
    }
    case u'c': {
        // For example, "Market{x}" makes "Market" and marks it with "1". The text after the brace
        // is not kept or checked.
        const std::u16string name = argument.substr(0, argument.find(u'{'));
        send(Role::Game, {chatMessage(1000, name, argument.find(u'{') != std::u16string::npos ? u"1" : u"0")});
        joinConference(name);
        return;
    }
    case u'a':
    case u'e':
        if (chatConference_.empty()) {
            send(Role::Game, {chatLine(5, u"You are not in a conference.")});
            return;
        }
        // Both letters are echoed under the player's name (38 for 'a', 39 for 'e'); only 'a' gets
        // the other character's reply.
        send(Role::Game, {chatMessage(letter == u'a' ? 38 : 39, u"0" + chatName_, argument)});
        if (letter == u'a')
            send(Role::Game, {chatMessage(38, u"0" + other, u"I heard you say: " + argument)});
        return;
    case u'h':
        send(Role::Game, {chatLine(5, chatConference_.empty() ? u"You are not in a conference."
                                                              : u"In " + chatConference_ + u": " + chatName_ + u", " + other)});
        return;
    case u'q':
        if (!chatConference_.empty())
            send(Role::Game, {chatMessage(2, chatName_), chatMessage(1008, u"")});
        chatConference_.clear();
        return;
    // 'X' closes chat: commands after it fail until an open-chat request comes again.
    case u'X':
        chatName_.clear();
        chatConference_.clear();
        return;
    default: send(Role::Game, {chatMessage(6, std::u16string(1, letter))}); return;
    }
}

void ScriptedShard::handlePartyLine(const Bytes& packet)
{
    const uint8_t operation = packet[5];
    // Operation 3 carries a member's serial at bytes 6-9 before its text; operation 4 starts its
    // text at 6.
    const std::u16string text = utf16At(packet, operation == 3 ? 10 : 6);
    if (party_.empty()) {
        fail("a party line outside a party");
        return;
    }
    send(Role::Game, {partyLine(settings_.playerSerial, text)});
    // The first member who is not the player answers once, however many members there are.
    for (uint32_t member : party_)
        if (member != settings_.playerSerial) {
            send(Role::Game, {partyLine(member, u"On my way.")});
            break;
        }
}

void ScriptedShard::handleHelpRequest(const Bytes& packet)
{
    if (packet.size() != 9) {
        fail("a help text request that is not 9 bytes");
        return;
    }
    const uint32_t serial = be32(packet, 1);
    std::string name;
    // Names are looked up in this order: objects, then items (only when no object matched), then
    // the player, which overrides both.
    for (const ShardObject& object : settings_.objects)
        if (object.serial == serial)
            name = object.name;
    if (const Item* known = item(serial); known != nullptr && name.empty())
        name = known->name;
    if (serial == settings_.playerSerial)
        name = playing_;
    if (name.empty())
        return;
    ServerPacket p(0xB7);
    p.u32(serial);
    utf16z(p, u"This is " + std::u16string(name.begin(), name.end()) + u".");
    send(Role::Game, {p.done()});
}

// The column windows: the tip, the bulletin board and the profiles.

namespace {

// Reads a length byte and then that many bytes, dropping zeros, and moves `at` past them. A length
// that runs past the packet stops at its end.
std::string shortText(const Bytes& p, size_t& at)
{
    if (at >= p.size())
        return {};
    const size_t n = p[at++];
    std::string text;
    for (size_t i = 0; i < n && at < p.size(); ++i, ++at)
        if (p[at] != 0)
            text.push_back(static_cast<char>(p[at]));
    return text;
}

void boardText(ServerPacket& p, const std::string& text)
{
    // The length byte counts the terminator: "Vera" goes out as 5, V e r a, 0.
    p.u8(static_cast<uint32_t>(text.size() + 1)).text0(text);
}

} // namespace

// Built once and shared. handleColumnWindowPacket copies these posts in, so the board's later
// changes do not alter them.
const std::vector<ShardBoardPost>& ShardFirstBoardPosts()
{
    // A message window shows each body line as sent, cut where it leaves the body: the lines are
    // split as a player's typing would wrap them, within the body's 215 pixels.
    static const std::vector<ShardBoardPost> posts = {
        {kShardBoardFirstPost, 0, "Vera", "Gems for sale", {"Fine gems at my stall,", "north of the green."}},
        {kShardBoardFirstPost + 1, kShardBoardFirstPost, "Bram", "Re: Gems for sale", {"Are they cut?"}},
        {kShardBoardFirstPost + 2, 0, "Bram", "Lost lamp", {"Has anyone seen the lamp", "by the road?"}},
    };
    return posts;
}

void AddColumnWindowExtras(ShardSettings& s)
{
    s.columnWindows = true;
    ShardObject board;
    board.serial = kShardBoard;
    board.graphic = 0x1E5E;
    // The board stands two cells west of the start, with one message item per first post, each
    // named by its subject.
    board.x = static_cast<uint16_t>(s.startX - 2);
    board.y = s.startY;
    board.name = "a bulletin board";
    for (const ShardBoardPost& post : ShardFirstBoardPosts())
        board.contents.push_back({post.serial, 0x0EB0, 0, 0, 0, 1, 0, post.subject});
    s.objects.push_back(board);
}

// The subjects of every post in board order, the player's new posts included.
std::vector<std::string> ScriptedShard::boardSubjects() const
{
    std::vector<std::string> subjects;
    for (const BoardPost& post : boardPosts_)
        subjects.push_back(post.subject);
    return subjects;
}

void ScriptedShard::sendTip()
{
    // The second shard serves the second name of the list.
    const size_t own = settings_.gameOnly && settings_.shards.size() > 1 ? 1 : 0;
    const std::string shard = settings_.shards.empty() ? std::string() : settings_.shards[own].name;
    const std::string tip =
        own == 0 ? "Welcome to " + shard + ".\rThe board west of you takes posts; your paperdoll's scroll shows your profile."
                 : "Welcome to " + shard + ".\rShips put in at these docks; with another shard open beside this one (.con), .sw switches between them.";
    // Layout: type 0, the tip's number, its length, then its bytes with no terminator. Lines are
    // separated by '\r'.
    send(Role::Game, {ServerPacket(0xA6).u8(0).u32(own + 1).u16(static_cast<uint32_t>(tip.size()))
                          .bytes(Bytes(tip.begin(), tip.end())).done()});
}

bool ScriptedShard::handleColumnWindowPacket(const Bytes& packet)
{
    // The first posts are copied in lazily, at the first column-window packet after a restart or
    // construction.
    if (boardPosts_.empty())
        for (const ShardBoardPost& post : ShardFirstBoardPosts())
            boardPosts_.push_back({post.serial, post.parent, post.poster, post.subject, "Day 1",
                                   std::vector<std::string>(post.lines.begin(), post.lines.end())});
    auto line = [](uint32_t board, const BoardPost& post) {
        ServerPacket p(0x71);
        p.u8(1).u32(board).u32(post.serial).u32(post.parent);
        boardText(p, post.poster);
        boardText(p, post.subject);
        boardText(p, post.time);
        return p.done();
    };
    switch (packet[0]) {
    // Only a use of the board itself is taken here; any other 0x06 goes on to the other handlers.
    case 0x06: {
        if (packet.size() < 5 || (be32(packet, 1) & 0x7FFFFFFF) != kShardBoard)
            return false;
        ServerPacket open(0x71);
        // The board's window opens with its name in 29 bytes and a zero, then one line per post,
        // which op 1 lists.
        open.u8(0).u32(kShardBoard).text("Brindle notices", 29).u8(0);
        std::vector<Bytes> out{open.done()};
        for (const BoardPost& post : boardPosts_)
            out.push_back(line(kShardBoard, post));
        send(Role::Game, out);
        return true;
    }
    case 0x71: {
        if (packet.size() < 12)
            return false;
        // The sub-command is at byte 3, the board at bytes 4-7 and the message serial at bytes
        // 8-11.
        const uint8_t sub = packet[3];
        const uint32_t board = be32(packet, 4), serial = be32(packet, 8);
        // A request for a message sends its poster, subject, time and body lines. An unknown
        // serial sends nothing but still counts as handled.
        if (sub == 3) {
            for (const BoardPost& post : boardPosts_) {
                if (post.serial != serial)
                    continue;
                ServerPacket p(0x71);
                p.u8(2).u32(board).u32(post.serial);
                boardText(p, post.poster);
                boardText(p, post.subject);
                boardText(p, post.time);
                p.u16(0x0190).u16(0).u8(0).u8(static_cast<uint32_t>(post.lines.size()));
                for (const std::string& text : post.lines)
                    boardText(p, text);
                send(Role::Game, {p.done()});
            }
            return true;
        }
        if (sub == 5) {
            // A post: a new message item in the board and its line.
            size_t at = 12;
            BoardPost post;
            post.serial = nextSerial_++;
            post.parent = serial;
            post.poster = playing_.empty() ? "Tessa" : playing_;
            post.subject = shortText(packet, at);
            post.time = "Day 2";
            const size_t count = at < packet.size() ? packet[at++] : 0;
            for (size_t i = 0; i < count && at < packet.size(); ++i)
                post.lines.push_back(shortText(packet, at));
            if (at > packet.size())
                fail("a board post that runs past its packet");
            boardPosts_.push_back(post);
            send(Role::Game, {ContainerItemPacket({post.serial, 0x0EB0, 1, 0, 0, 0, 0, kShardBoard, post.subject}),
                              line(kShardBoard, post)});
            return true;
        }
        // Sub-command 6 is taken without an answer; any other sub-command falls through to the
        // other handlers.
        return sub == 6;
    }
    case 0xB8: {
        if (packet.size() < 8)
            return false;
        const uint32_t serial = be32(packet, 4);
        // An update (op 1) carries its unit count at bytes 10-11 and the units from 12. It
        // replaces the player's profile and gets no answer.
        if (packet[3] == 1 && packet.size() >= 12) {
            const size_t units = be16(packet, 10);
            if (12 + units * 2 != packet.size())
                fail("a profile update whose length disagrees with its text");
            profile_.clear();
            for (size_t i = 0; i < units && 12 + i * 2 + 1 < packet.size(); ++i)
                profile_.push_back(static_cast<char16_t>(be16(packet, 12 + i * 2)));
            return true;
        }
        // A profile request for the player shows the profile last written; any other serial gets
        // the answering character's fixed profile.
        const bool own = serial == settings_.playerSerial;
        std::string title = own ? (playing_.empty() ? "Tessa" : playing_) : settings_.answeringName;
        title += own ? ", the wanderer" : ", the smith";
        const std::u16string fixed = own ? u"Account since day 1." : u"";
        const std::u16string text = own ? profile_ : u"I mend what the road breaks.";
        ServerPacket p(0xB8);
        p.u32(serial).text0(title);
        for (const std::u16string* t : {&fixed, &text}) {
            for (char16_t c : *t)
                p.u16(c);
            p.u16(0);
        }
        send(Role::Game, {p.done()});
        return true;
    }
    default: return false;
    }
}

void AddSampleWorld(ShardSettings& settings)
{
    // The objects are replaced first: the helpers below add to them, and some find the default
    // backpack and other character by serial, so they must run after this line.
    settings.objects = DefaultShardObjects(settings);
    // A vendor near the player that sells and buys, and trading with the other character.
    AddShardVendor(settings);
    // A cloak in the backpack to put on through the paperdoll.
    AddMobileWindowExtras(settings);
    // Chat (the paperdoll's chat button) with two conferences, and party lines answered.
    AddChatService(settings);
    // The other character's name can be changed from its status bar.
    AddRenamableMobile(settings);
    // Two books (one to write in, one read page by page) and a spellbook in the backpack; casts show an effect.
    AddBookExtras(settings);
    // The tip the client asks for at login, a bulletin board west of the player, and the profiles.
    AddColumnWindowExtras(settings);
    // Picker menus and text queries on request ("pick", "choose", "ask"), and a menu answering the help request.
    AddGameWindowExtras(settings);
    // A click on an item shows its properties over it.
    AddItemPropertyExtras(settings);
    // The game master's page queue on request ("pages", "page", "page farwater", "page none").
    AddPageQueueExtras(settings);
    // The player's skills (the paperdoll's skills button), their locks and their use.
    AddSkillExtras(settings);
    // The mobile beside the player answers what the player says.
    settings.answeringMobile = 0x00000202;
    // War mode (Ctrl+Shift+W, Tab) is granted as the player asks.
    settings.grantsWarMode = true;
    // Farwater has a world of its own: a player there can hold both shards and switch.
    settings.serveSecondShard = true;
}

// Shows a received packet as printable ASCII after its id, with passwords replaced by "***". Zero
// bytes and UTF-16 high bytes drop out, so chat texts read as plain words.
std::string ReceivedPacketText(const Bytes& packet)
{
    // The 30-byte password field of the logins, the play, the creation and the deletion.
    size_t secretAt = 0;
    // The password field starts at 31 for the account login, at 35 for the game login and play, at
    // 40 for the create request and at 1 for 0x83. Every one of them is 30 bytes long.
    switch (packet.empty() ? -1 : packet[0]) {
    case 0x80: secretAt = 31; break;
    case 0x91: case 0x5D: secretAt = 35; break;
    case 0x00: secretAt = 40; break;
    case 0x83: secretAt = 1; break;
    default: break;
    }
    // A chat command to join a conference ("name" password) or make one (name{password}): its
    // password runs from the blank after the quoted name, or from the brace, to the end.
    const uint16_t letter = packet.size() >= 9 && packet[0] == 0xB3 ? be16(packet, 7) : 0;
    std::string text;
    bool quoted = false, secret = false;
    for (size_t i = 1; i < packet.size(); ++i) {
        if (secretAt != 0 && i >= secretAt && i < secretAt + 30) {
            if (i == secretAt)
                text += "***";
            continue;
        }
        const uint8_t byte = packet[i];
        if (letter != 0 && i >= 9 && !secret) {
            // For 'b', quotes toggle the quoted state, so only a blank after the closing quote
            // starts the password. For example, "\"Guild Hall\" guild" shows as "Guild Hall"
            // followed by " ***".
            if (letter == u'b' && byte == '"')
                quoted = !quoted;
            else if ((letter == u'b' && byte == ' ' && !quoted) || (letter == u'c' && byte == '{')) {
                secret = true;
                text += " ***";
                continue;
            }
        }
        // Once the password has started, every later byte of the command is hidden.
        if (secret && i >= 9)
            continue;
        if (byte >= 0x20 && byte < 0x7F)
            text += static_cast<char>(byte);
    }
    return text;
}

} // namespace testsupport
