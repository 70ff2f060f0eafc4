/** @file Every server packet the client handles either asks the player something, and names the answer that goes back, or asks nothing, with the reason. */
#include "client/net/packet_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

/**
 * A handled server packet: the answer its request takes ("" when it asks nothing) and why it asks
 * nothing, or where the answer is proved to go to the request it was asked about (a newer request,
 * the server's cancel, its object deleted or changed), or nowhere.
 */
struct RequestRow {
    // The client packets sent back for this request, given as id and name, such as "0x6C target
    // answer", or "" when the packet asks nothing. The test never reads this text; it checks only
    // that the row exists and that its note is set.
    const char* answer;
    // Either why the packet asks nothing, or where the answer is shown to go, often as suite and
    // test names that cover that case. Every row must fill it in, including rows whose answer is
    // "".
    const char* note;
};

// The function-local static builds the map on the first call only and keeps it for the rest of the
// program, so each of the test's many calls, one or two per id, reads the same rows without
// building them again.
const std::map<uint8_t, RequestRow>& requestRows()
{
    // Keyed by server packet id. The initializer-list constructor keeps the first of two rows with
    // the same id and drops the second without a warning, so a duplicated id here still compiles,
    // and its later answer and note are lost.
    static const std::map<uint8_t, RequestRow> rows = {
        // Requests the player answers.
        {PKT_Target, {"0x6C target answer",
                      "game_tests WorldViewTest.TheCriminalWarningAnswersOnlyTheRequestItWarnsAbout; "
                      "StatusBarTest.AQuickCastsClaimEndsWithALaterCastOrCommand"}},
        {PKT_MultiPlacement, {"0x6C target answer", "a target request: the cursor answers the current one"}},
        {PKT_TargetWithPreview, {"0x6C target answer", "a target request: the cursor answers the current one"}},
        {PKT_PickerMenu, {"0x7D menu choice", "session_tests PickerWindows.AnAnswerGoesToTheQuestionItWasGivenOn"}},
        {PKT_HuePicker, {"0x95 hue choice", "session_tests PickerWindows.AnAnswerGoesToTheQuestionItWasGivenOn"}},
        {PKT_Prompt, {"0x9A prompt answer", "gumps_tests InputLine.APromptOrAnInvitationIsAnsweredAsTheServerLeftIt"}},
        {PKT_UnicodePrompt, {"0xC2 prompt answer", "gumps_tests InputLine.APromptOrAnInvitationIsAnsweredAsTheServerLeftIt"}},
        {PKT_StringQuery, {"0xAC text query answer", "session_tests PickerWindows.AnAnswerGoesToTheQuestionItWasGivenOn"}},
        {PKT_GenericGump, {"0xB1 server window answer",
                            "gumps_tests GenericGumpTest.AWindowItsServerClosesRepliesWithTheTextTypedInIt; e2e_world_tests "
                            "ClientQuestions.AShardInTheBackgroundNeitherAnswersNorAsksTheQuestionsOfTheShardPlayed"}},
        {PKT_SecureTrade, {"0x6F trade action", "e2e_world_tests ClientQuestions (trade)"}},
        {PKT_BuyList, {"0x3B buy order", "e2e_world_tests ClientQuestions (shop, bill); "
                                       "game_tests ShopWindows.AnOrderGoesToTheListItWasWrittenOnOrNowhere"}},
        {PKT_SellList, {"0x9F sell order", "game_tests ShopWindows.AnOrderGoesToTheListItWasWrittenOnOrNowhere"}},
        {PKT_BulletinBoard, {"0x71 board post or request",
                             "game_tests BulletinBoardTest.AReplyWhoseMessageIsDeletedKeepsItsTextAndPostsAsANewMessage; "
                             "e2e_world_tests ClientQuestions (board reply)"}},
        {PKT_BookHeader, {"0x93 and 0x66 a writable book's title and pages",
                           "session_tests WindowPackets.APageWrittenInABookGoesToThatBookWhateverTheServerDoesMeanwhile"}},
        {PKT_BookPages, {"0x66 a writable book's pages",
                          "session_tests WindowPackets.APageWrittenInABookGoesToThatBookWhateverTheServerDoesMeanwhile"}},
        {PKT_ExtendedCommand, {"0xBF party accept or decline; 0xB1 for a server window it closes",
                                "e2e_world_tests ClientQuestions.AShardInTheBackgroundNeitherAnswersNorAsksTheQuestionsOfTheShardPlayed; "
                                "gumps_tests InputLine.APromptOrAnInvitationIsAnsweredAsTheServerLeftIt"}},
        {PKT_ChatMessage, {"0xB3 chat command", "e2e_world_tests ClientQuestions (chat conference menu)"}},
        {PKT_CharacterList, {"0x5D play, 0x00 create or 0x83 delete",
                             "e2e_world_tests ClientQuestions (play question, delete question)"}},
        {PKT_CharacterListUpdate, {"0x5D play or 0x83 delete", "e2e_world_tests ClientQuestions (play question, delete question)"}},
        {PKT_CharacterAndServerList, {"0xA0 shard choice", "the shard screen of the login's own connection"}},
        {PKT_ServerList, {"0xA0 shard choice", "the shard screen of the login's own connection"}},
        {PKT_PageQueueDetails, {"0x12 page commands", "e2e_world_tests ClientQuestions (page command menu)"}},
        {PKT_Profile, {"0xB8 profile update", "the profile window answers its own mobile's serial"}},
        {PKT_ClientVersion, {"0xBD client version", "answered at once on the connection that asked"}},
        {PKT_VersionQuery, {"0xBD client version", "answered at once on the connection that asked"}},
        {PKT_RelayToGameServer, {"0x91 game login", "sent at once on the relay's own connection"}},
        // Packets that ask nothing.
        {PKT_MobileStatus, {"", "a mobile's status shown"}},
        {PKT_Follow, {"", "a mobile's follow state"}},
        {PKT_ObjectInfo, {"", "an object shown"}},
        {PKT_LoginConfirm, {"", "the world entered"}},
        {PKT_Speech, {"", "a text shown"}},
        {PKT_DeleteObject, {"", "an object gone"}},
        {PKT_PlayerUpdate, {"", "the player placed"}},
        {PKT_MoveReject, {"", "a step refused"}},
        {PKT_MoveAck, {"", "a step taken"}},
        {PKT_Id23, {"", "an item's move shown"}},
        {PKT_OpenContainer, {"", "a container shown"}},
        {PKT_AddItemToContainer, {"", "an item put in a container"}},
        {PKT_PickUpRejected, {"", "a pick-up undone"}},
        {PKT_Id28, {"", "a shared reference cleared"}},
        {PKT_Id29, {"", "a shared reference cleared"}},
        {PKT_DeathStatus, {"", "the player's death or life shown"}},
        {PKT_MobileAttributes, {"", "a mobile's values shown"}},
        {PKT_WornItem, {"", "a worn item shown"}},
        {PKT_Id2F, {"", "a facing shown"}},
        {PKT_SetPlayerTarget, {"", "the attack target shown"}},
        {PKT_ClearPlayerTarget, {"", "the attack target cleared"}},
        {PKT_WalkToLocation, {"", "a path walked by the client itself"}},
        {PKT_Group, {"", "a group notice spoken"}},
        {PKT_Skills, {"", "the skill values shown"}},
        {PKT_BuyItems, {"", "a purchase's result"}},
        {PKT_ContainerContents, {"", "a container's items"}},
        {PKT_Id3E, {"", "an edit record stored"}},
        {PKT_Id3F, {"", "an edit record stored"}},
        {PKT_Id40, {"", "an edit record stored"}},
        {PKT_TileDataUpdate, {"", "tile data stored"}},
        {PKT_Id42, {"", "art stored"}},
        {PKT_Id43, {"", "an edit record stored"}},
        {PKT_Id44, {"", "an edit record stored"}},
        {PKT_Id45, {"", "an edit record stored"}},
        {PKT_PersonalLight, {"", "a light level"}},
        {PKT_GlobalLight, {"", "a light level"}},
        {PKT_PopupMessage, {"", "a notice its OK only closes"}},
        {PKT_PlaySound, {"", "a sound"}},
        {PKT_LoginComplete, {"", "the login's end"}},
        {PKT_MapCourse, {"", "a map's course points"}},
        {PKT_RegionInfo, {"", "a region's data"}},
        {PKT_Id5B, {"", "the game time"}},
        {PKT_Weather, {"", "the weather"}},
        {PKT_PlayMusic, {"", "music"}},
        {PKT_MobileAnimation, {"", "an animation"}},
        {PKT_GraphicEffect, {"", "an effect"}},
        {PKT_WarMode, {"", "the war mode shown"}},
        {PKT_Id76, {"", "the map's extents"}},
        {PKT_MobileMoving, {"", "a mobile's move"}},
        {PKT_MobileIncoming, {"", "a mobile shown"}},
        {PKT_Sequence, {"", "a walk sequence reset"}},
        {PKT_LoginRejected, {"", "a notice its OK only closes"}},
        {PKT_CharacterError, {"", "a notice its OK only closes"}},
        {PKT_OpenPaperdoll, {"", "a paperdoll shown"}},
        {PKT_CorpseEquipment, {"", "a corpse's equipment"}},
        {PKT_Id8B, {"", "a sign shown"}},
        {PKT_MapDetails, {"", "a map window shown; its pins go out as the player's own requests"}},
        {PKT_VersionedData92, {"", "multi data stored"}},
        {PKT_VersionedData94, {"", "skill data stored"}},
        {PKT_MovePlayer, {"", "the player's move"}},
        {PKT_MobileName, {"", "a name shown"}},
        {PKT_StatBarA1, {"", "a status value"}},
        {PKT_StatBarA2, {"", "a status value"}},
        {PKT_StatBarA3, {"", "a status value"}},
        {PKT_OpenWebPage, {"", "a web page shown"}},
        {PKT_TipNotice, {"", "a tip shown; its buttons ask anew as the player's own requests"}},
        {PKT_CombatTarget, {"", "the combatant shown"}},
        {PKT_UnicodeSpeech, {"", "a text shown"}},
        {PKT_DeathAnimation, {"", "an animation"}},
        {PKT_ChatCommand, {"", "a chat line shown"}},
        {PKT_OpenChat, {"", "the server's reply to the chat's opening: nothing is done with it"}},
        {PKT_HelpText, {"", "a help text shown"}},
        {PKT_FeatureFlags, {"", "features stored"}},
        {PKT_PointerArrow, {"", "an arrow shown"}},
        {PKT_Season, {"", "the season"}},
        {PKT_HuedEffect, {"", "an effect"}},
        {PKT_LocalizedMessage, {"", "a text shown"}},
        {PKT_IdC4, {"", "session data stored"}},
        {PKT_IdC6, {"", "the map block check enabled"}},
        {PKT_ExtendedEffect, {"", "an effect"}},
        {PKT_PageQueueCount, {"", "the page count shown"}},
        {PKT_LocalizedMessageAffix, {"", "a text shown"}},
    };
    // Returned as a const reference: callers read the rows but never copy or change the map.
    return rows;
}

// Checks the table against PacketRoleOf in both directions and then checks every row's note. A
// newly handled packet fails until it gets a row, and a row whose packet is no longer handled
// fails too.
TEST(RequestAnswers, EveryHandledPacketNamesTheAnswerItsRequestTakesOrWhyItAsksNothing)
{
    // Labels are collected rather than reported one by one, so a single failure lists every
    // offending id together.
    std::vector<std::string> missing, stray;
    // An int counter covers all 256 byte values; a uint8_t counter would wrap from 255 to 0 and
    // never reach 256, so the loop would not end.
    for (int id = 0; id < 256; ++id) {
        // Only the Handled role counts: an id with any other role is neither required to have a
        // row nor allowed one.
        const bool handled = PacketRoleOf(static_cast<uint8_t>(id)) == PacketRole::Handled;
        // On a std::map, count is only ever 0 or 1, so this is a plain membership test.
        const bool listed = requestRows().count(static_cast<uint8_t>(id)) != 0;
        // The name may be null for an id that has none; the label then carries only the number.
        const char* name = PacketName(static_cast<uint8_t>(id));
        // Decimal id, a space, then the name: 0x6C gives "108 " followed by its name, or just "108
        // " with no name.
        const std::string label = std::to_string(id) + " " + (name != nullptr ? name : "");
        // A handled packet with no row; it has to be given an answer or a reason for having none.
        if (handled && !listed)
            missing.push_back(label);
        // A row for an id that is not handled, such as a row left behind after its handler was
        // removed.
        if (listed && !handled)
            stray.push_back(label);
    }
    // Comparing with an empty vector makes gtest print every collected label when the check fails,
    // not just a count.
    EXPECT_EQ(missing, std::vector<std::string>{}) << "handled packets that take no side: an answer or a reason for none";
    EXPECT_EQ(stray, std::vector<std::string>{}) << "rows for packets that are not handled";
    // Visits the rows in ascending id order. int{id} makes the id print as a number, since a
    // uint8_t would be streamed as a character.
    for (const auto& [id, row] : requestRows())
        EXPECT_NE(std::string(row.note), "") << "packet " << int{id} << " gives no reason or proof";
}

} // namespace
