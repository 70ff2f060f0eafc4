/** @file The list of every kz.cfg setting: one line per directive, from which the store, the reader, the writers and the options tables are made. */
#pragma once

// One line per directive of kz.cfg, in the order the directive table is searched:
//
//   X(name, id, storage, read, default, low, high, option, slot, hook)
//
//   name     the directive as written in the files; also the name of the global that holds it
//   id       the directive's number (ConfigDirectiveId CFG_<name>)
//   storage  the global made for it: Byte (uint8_t), Int (int32_t), Path, Name, Size or Free
//            (char arrays of kConfigPathLength, kConfigNameLength, kConfigSizeLength and
//            kConfigTextLength), or None when there is no global of that name (the value lands
//            in a table or a pair that config_store.h declares itself)
//   read     how a value in the file is taken (SettingRead in settings_table.h); Custom lines are
//            applied by their own case in ApplyConfigDirective, Ignored lines only saved and read raw
//   default  the value ResetConfigStore gives and the options window's default (text in quotes)
//   low,high what a number read from the file saturates to
//   option   the options table that shows it (SettingOption): None, Bool, Restart ("$" names,
//            applied on the next start), Color (a 15-bit colour), Hue (a hue number), Number, Font
//            or Choice (a text out of a list)
//   slot     its place in that table: the option block is written in this order, and a name is
//            looked up as the first one in this order that it begins
//   hook     what else learns of a change (SettingHook in settings_table.h)
//
// Adding a setting is adding its line. The globals keep their names, so code that reads
// `Footsteps` goes on reading the same byte.

#define KZ_CONFIG_SETTINGS(X) \
    X(CdRomDataPath, 0, Path, Text, "", 0, 0, None, 0, None) \
    /* cache units of 1,000,000 bytes: 2147 is the most a cache file's 32-bit offsets reach */ \
    X(CacheSize, 1, Int, Number, 0, 0, 2147, None, 0, None) \
    X(HdUsage, 2, Byte, Custom, 0, 0, 1, None, 0, None) \
    X(PlayerName, 3, Name, Text, "", 0, 0, None, 0, None) \
    X(Password, 4, Name, Custom, "", 0, 0, None, 0, None) \
    X(Sound, 5, Byte, Switch, 1, 0, 1, Bool, 0, SoundSwitch) \
    X(SoundVol, 6, Int, Number, 255, INT32_MIN, INT32_MAX, Number, 1, SoundVolume) \
    X(Music, 7, Byte, Switch, 1, 0, 1, Bool, 1, MusicSwitch) \
    X(MusicVol, 8, Int, Number, 255, INT32_MIN, INT32_MAX, Number, 2, MusicVolume) \
    X(ObscenityFilter, 9, Byte, Switch, 1, 0, 1, Bool, 19, None) \
    X(ObsceneWord, 10, None, Ignored, 0, 0, 0, None, 0, None) \
    X(FilterPassword, 11, Name, Custom, "", 0, 0, None, 0, None) \
    X(PageFlip, 12, Byte, Custom, 1, 0, 1, Restart, 4, None) \
    X(GDIFullScreen, 13, Byte, Custom, 0, 0, 1, Restart, 5, None) \
    X(FrameCounter, 14, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(SavePassword, 15, None, Ignored, 0, 0, 0, None, 0, None) \
    X(FullScreen, 16, Byte, Switch, 0, 0, 1, Bool, 20, FullScreenMode) \
    X(FullScreenRes, 17, Size, Text, "640x480", 0, 0, Choice, 0, None) \
    X(GamePlayWindowSize, 18, Size, Custom, "640x480", 0, 0, Choice, 1, None) \
    X(UserLanguageCodeString, 19, None, Ignored, 0, 0, 0, None, 0, None) \
    X(EditServer, 20, None, Custom, 0, 0, 0, None, 0, None) \
    X(UserCentral, 21, None, Custom, 0, 0, 0, None, 0, None) \
    X(ShowIntroAnim, 23, Byte, Switch, 0, 0, 1, Bool, 12, None) \
    X(use565, 24, Byte, Custom, 0, 0, 1, Restart, 6, None) \
    X(EnableMessenger, 25, Byte, SwitchOrTrue, 1, 0, 1, Restart, 7, None) \
    X(KZMessengerPing, 26, Byte, SwitchOrTrue, 1, 0, 1, Restart, 8, None) \
    X(autoLogIn, 27, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(OrderCache, 29, None, Custom, 0, 0, 0, None, 0, None) \
    X(OrderCacheOnStartup, 28, Byte, Switch, 0, 0, 1, Bool, 13, None) \
    X(RememberAcctPW, 30, Byte, Switch, 0, 0, 1, Bool, 16, None) \
    X(GlobalQueue, 31, Byte, Switch, 0, 0, 1, Bool, 17, None) \
    X(LoginServerFile, 32, Path, Text, "login.cfg", 0, 0, None, 0, None) \
    X(LoginServer, 33, None, Custom, 0, 0, 0, None, 0, None) \
    X(BackupLoginServer, 34, None, Custom, 0, 0, 0, None, 0, None) \
    X(AcctID, 35, Name, Text, "", 0, 0, None, 0, None) \
    X(AcctLastName, 36, Name, Text, "", 0, 0, None, 0, None) \
    X(AcctPassword, 37, Name, Custom, "", 0, 0, None, 0, None) \
    X(NextLoginKey, 38, Byte, Custom, 0, 0, 255, None, 0, None) \
    X(DefaultChar, 39, Int, Custom, 0, 0, 4, None, 0, None) \
    X(Mouse, 41, None, Custom, 0, 0, 0, None, 0, None) \
    X(MouseThread, 40, Byte, Custom, 1, 0, 1, Restart, 3, None) \
    X(UseVerData, 42, Byte, Switch, 1, 0, 1, None, 0, None) \
    X(SaveJournal, 43, Byte, Custom, 0, 0, 1, Bool, 14, None) \
    X(JournalSaveFile, 44, Path, Custom, "", 0, 0, None, 0, None) \
    X(JournalSaveUnicode, 45, Byte, Switch, 0, 0, 1, Bool, 15, None) \
    X(NotorietyQuery, 46, Byte, Switch, 1, 0, 1, Bool, 11, None) \
    X(UseCircleTrans, 47, Byte, Switch, 0, 0, 1, Bool, 8, None) \
    X(CircleTransRadius, 48, Int, Number, 64, INT32_MIN, INT32_MAX, Number, 4, CircleRadius) \
    X(CircleTransPos, 49, None, Custom, 0, 0, 0, None, 0, None) \
    X(FilterPWOn, 50, Byte, Switch, 0, 0, 1, Bool, 18, None) \
    X(Footsteps, 51, Byte, Switch, 1, 0, 1, Bool, 2, None) \
    X(ShowTips, 52, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(LastTip, 53, Int, Number, 0, INT32_MIN, INT32_MAX, None, 0, None) \
    X(CurrentVer, 54, Int, Number, 0, INT32_MIN, INT32_MAX, None, 0, None) \
    X(BarkTimeModifier, 55, Int, Number, 100, INT32_MIN, INT32_MAX, Number, 3, None) \
    X(ScaleBarkTimes, 56, Byte, Switch, 1, 0, 1, Bool, 9, None) \
    X(CombatHueColor, 57, Int, Color, 0, 0, 0, None, 0, None) \
    X(FrameSkipping, 58, Byte, Switch, 0, 0, 1, Bool, 10, None) \
    X(AllowPathfind, 59, Byte, Switch, 1, 0, 1, Bool, 3, None) \
    X(HoldTabForCombat, 60, Byte, Switch, 1, 0, 1, Bool, 4, None) \
    X(OffsetGumps, 61, Byte, Switch, 1, 0, 1, Bool, 5, None) \
    X(AutoArrangeMinimized, 62, Byte, Switch, 1, 0, 1, Bool, 6, None) \
    X(UnicodeSpeech, 63, Byte, Switch, 0, 0, 1, Restart, 2, None) \
    X(AltKeyModNum, 64, Int, Number, 0, INT32_MIN, INT32_MAX, None, 0, None) \
    X(Sound8Bit, 65, Byte, Switch, 0, 0, 1, Restart, 0, None) \
    X(ReverseSpeakers, 66, Byte, Switch, 0, 0, 1, Restart, 1, None) \
    X(ChatColorSelfText, 67, Int, Color, 0x7FFF, 0, 0, Color, 9, None) \
    X(ChatColorSelfName, 68, Int, Color, 0x3DEF, 0, 0, Color, 8, None) \
    X(ChatColorOpsText, 69, Int, Color, 0x7C1F, 0, 0, Color, 7, None) \
    X(ChatColorOpsName, 70, Int, Color, 0x3C0F, 0, 0, Color, 6, None) \
    X(ChatColorMutedText, 71, Int, Color, 0x001F, 0, 0, Color, 5, None) \
    X(ChatColorMutedName, 72, Int, Color, 0x000F, 0, 0, Color, 4, None) \
    X(ChatColorText, 73, Int, Color, 0x7FE0, 0, 0, Color, 3, None) \
    X(ChatColorName, 74, Int, Color, 0x3DE0, 0, 0, Color, 2, None) \
    X(ChatColorMenuOption, 75, Int, Color, 0x7FE0, 0, 0, Color, 1, None) \
    X(ChatColorInput, 76, Int, Color, 0x7BDE, 0, 0, Color, 0, None) \
    X(ChatColorSystemMessage, 77, Int, Color, 0x03E0, 0, 0, Color, 10, None) \
    X(ChatColorConferenceMenuBackground, 78, Int, Color, 0x0C63, 0, 0, Color, 14, None) \
    X(ChatColorCommandMenuBackground, 79, Int, Color, 0x0C63, 0, 0, Color, 15, None) \
    X(ChatColorUserListBackground, 80, Int, Color, 0, 0, 0, Color, 13, None) \
    X(ChatColorTextBackground, 81, Int, Color, 0, 0, 0, Color, 11, None) \
    X(ChatColorInputBackground, 82, Int, Color, 0, 0, 0, Color, 12, None) \
    X(ChatColorDialogBackground, 83, Int, Color, 0, 0, 0, Color, 16, None) \
    X(ChatFontNumber, 84, Int, Number, 2, INT32_MIN, INT32_MAX, Font, 0, None) \
    X(ChatSpaceWidth, 85, Int, Number, 0, INT32_MIN, INT32_MAX, None, 0, None) \
    X(ChatAntiAlias, 86, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(BarkFontNumber, 87, Int, Number, 0, INT32_MIN, INT32_MAX, Font, 1, None) \
    X(ProfileColor1, 88, Int, Color, 0x0860, 0, 0, None, 0, None) \
    X(ProfileColor2, 89, Int, Color, 0x0860, 0, 0, None, 0, None) \
    X(HighlightColorInnocent, 90, None, Custom, 89, 0, 0, Hue, 19, None) \
    X(HighlightColorFriend, 91, None, Custom, 63, 0, 0, Hue, 20, None) \
    X(HighlightColorCanAttack, 92, None, Custom, 946, 0, 0, Hue, 21, None) \
    X(HighlightColorCriminal, 93, None, Custom, 946, 0, 0, Hue, 22, None) \
    X(HighlightColorEnemy, 94, None, Custom, 144, 0, 0, Hue, 23, None) \
    X(HighlightColorMurderer, 95, None, Custom, 34, 0, 0, Hue, 24, None) \
    X(AssumePlayAsGhost, 96, Byte, Switch, 0, 0, 1, Bool, 7, None) \
    X(UseToolTips, 97, Byte, Switch, 1, 0, 1, Bool, 21, None) \
    X(ToolTipPreDelay, 99, Int, Number, 1000, 100, INT32_MAX, Number, 5, None) \
    X(ToolTipFont, 98, Int, Number, 1, 0, 2, Font, 3, LiveSettings) \
    X(ToolTipTextColor, 100, Int, Color, 0x7FFF, 0, 0, Color, 17, None) \
    X(PopupHelpEnabled, 101, Byte, Custom, 1, 0, 1, Bool, 22, LiveSettings) \
    X(PopupHelpPreDelay, 102, Int, Number, 1000, 100, INT32_MAX, Number, 6, LiveSettings) \
    X(PopupHelpTextColor, 103, Int, Color, 0x7FFF, 0, 0, Color, 18, LiveSettingsAlsoRead) \
    X(PopupHelpTextFont, 104, Int, Number, 1, 0, 2, Font, 2, LiveSettings) \
    X(PopupHelpSticky, 105, Byte, SwitchOrTrueOrOne, 0, 0, 1, Bool, 23, LiveSettings) \
    X(PopupHelpPersistant, 106, Byte, SwitchUnlessOff, 1, 0, 1, Bool, 24, LiveSettings) \
    X(PartyMessageColor, 107, Int, Number, 144, INT32_MIN, INT32_MAX, Hue, 25, LiveSettings) \
    X(CensorFlesh, 108, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(CensorBlood, 109, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(CensoredBloodColor, 110, Int, Color, 0x03E0, 0, 0, None, 0, BloodColor) \
    X(TranslationServer, 111, Byte, Custom, 0, 0, 1, Bool, 25, None) \
    X(TranslationServerIPAddress, 112, None, Custom, 0, 0, 0, None, 0, None) \
    X(TranslationServerTranslatorName, 113, Free, Text, "", 0, 0, None, 0, TranslationText) \
    X(TranslationServerLexaraNFWMarker, 114, Free, Text, "", 0, 0, None, 0, TranslationText) \
    X(TranslationServerLexaraTopicalGlossaries, 115, Free, Text, "", 0, 0, None, 0, TranslationText) \
    X(TranslationServerLexaraDocumentType, 116, Free, Text, "", 0, 0, None, 0, TranslationText) \
    X(TranslationServerAutomatic, 117, Byte, SwitchOrTrueOrOne, 1, 0, 1, Bool, 26, TranslationMode) \
    X(AllowWindowResize, 119, Byte, SwitchThreeWay, 0, 0, 1, None, 0, None) \
    X(SpamLimit, 118, Int, Number, 0, INT32_MIN, INT32_MAX, None, 0, None) \
    X(FileManagerAddSearchPath, 120, None, Custom, 0, 0, 0, None, 0, None) \
    X(GMHelpQueueLinesPerRequest, 121, None, Ignored, 0, 0, 0, None, 0, None) \
    X(GMHelpQueueMaxCharactersPerLine, 122, None, Ignored, 0, 0, 0, None, 0, None) \
    X(ColoredLighting, 123, Byte, Switch, 1, 0, 1, Bool, 27, None) \
    X(ShadedFonts, 124, Byte, Switch, 0, 0, 1, Bool, 28, None) \
    X(ClientFirstLaunch, 125, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(SkillReportDiff, 126, Int, Number, 1, INT32_MIN, 100, Number, 0, None) \
    X(ShowIncomingNames, 127, Byte, Switch, 1, 0, 1, Bool, 29, None) \
    X(StatReport, 128, Byte, Switch, 1, 0, 1, Bool, 30, None) \
    X(LastServerID, 129, Int, Number, 0, 0, INT32_MAX, None, 0, None) \
    X(DarkNights, 130, Byte, Switch, 0, 0, 1, Bool, 31, None) \
    X(AlwaysRun, 131, Byte, Switch, 0, 0, 1, Bool, 32, None) \
    X(NewbieDesktop, 132, Byte, Switch, 0, 0, 1, Bool, 33, None) \
    X(SaveDesktop, 133, None, Ignored, 0, 0, 0, None, 0, None) \
    X(CancelGumpOpen, 134, None, Ignored, 0, 0, 0, None, 0, None) \
    X(FilterWeather, 135, Byte, Switch, 0, 0, 1, None, 0, None) \
    X(Season, 136, None, Ignored, 0, 0, 0, None, 0, None) \
    X(NumPassTries, 137, None, Ignored, 0, 0, 0, None, 0, None) \
    X(TreeCanopies, 138, Byte, Switch, 0, 0, 1, Bool, 34, None) \
    X(Desolation, 139, Byte, Switch, 1, 0, 1, Bool, 35, None) \
    X(CombatMusic, 140, Byte, Switch, 1, 0, 1, Bool, 36, None) \
    X(ClientLogin, 141, Int, Number, 0, INT32_MIN, INT32_MAX, None, 0, None)

// Settings of the options window that are no directive (id -1): written in the option block
// when they differ from their default, and read back from that line.
#define KZ_OPTION_ONLY_SETTINGS(X) \
    X(Language, -1, Free, Text, "English", 0, 0, Choice, 2, None)
