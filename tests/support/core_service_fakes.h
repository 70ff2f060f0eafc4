/** @file Fakes of the core's settings effects, shared functions and game tick steps: each call goes to a test's function when it set one. */
#pragma once

#include "client/core/app.h"
#include "client/core/config_store.h"
#include "client/core/main_loop.h"
#include "client/core/shared_functions.h"

#include <cstdint>
#include <functional>
#include <string>

namespace testsupport {

/** Installed while it lives; a call whose function is empty does nothing. */
class FakeConfigEffects final : public ConfigEffects {
public:
    // Installing returns whatever held the slot, and the destructor puts that back. Fakes that
    // nest therefore restore in reverse order of creation. Copying is deleted because two objects
    // would each restore the same previous value.
    FakeConfigEffects() { previous_ = configEffectsSlot().install(this); }
    ~FakeConfigEffects() override { configEffectsSlot().install(previous_); }
    FakeConfigEffects(const FakeConfigEffects&) = delete;
    FakeConfigEffects& operator=(const FakeConfigEffects&) = delete;

    // Each public function starts empty and is filled in by the test. A member left empty turns
    // its override into a no-op, apart from the exceptions noted below.
    std::function<void(int width, int height)> setPlaySize;
    std::function<void()> resetPixelFormat555;
    std::function<void(uint16_t color)> setCensoredBloodColor;
    std::function<void()> resolveColorSettings;
    std::function<void(int radius)> setCircleRadius;
    std::function<void(int x, int y)> setCircleCenter;
    std::function<void()> centerCircle;
    std::function<void(const char* path)> addSearchPath;
    std::function<void()> translationServerEnable;
    std::function<void(uint32_t address)> translationServerSetAddress;
    std::function<void(uint16_t port)> translationServerSetPort;
    std::function<void(int which, const char* text)> translationServerSetText;
    std::function<void(bool automatic)> translationServerSetAutomatic;
    std::function<void(int volume)> soundSetVolume;
    std::function<void(int volume)> musicSetVolume;
    std::function<void()> liveSettingsChanged;
    std::function<void()> refreshDisplayAfterReload;
    std::function<int(const char* host, uint32_t* addresses, int capacity)> resolveHost;

    // Every void override here passes its arguments through call, which skips an unset function.
    void SetPlaySize(int w, int h) override { call(setPlaySize, w, h); }
    void ResetPixelFormat555() override { call(resetPixelFormat555); }
    void SetCensoredBloodColor(uint16_t c) override { call(setCensoredBloodColor, c); }
    void ResolveColorSettings() override { call(resolveColorSettings); }
    void SetCircleRadius(int r) override { call(setCircleRadius, r); }
    void SetCircleCenter(int x, int y) override { call(setCircleCenter, x, y); }
    void CenterCircle() override { call(centerCircle); }
    /** Without a function the file manager takes the folder, as by default. */
    void AddSearchPath(const char* p) override
    {
        if (addSearchPath)
            addSearchPath(p);
        else
            ConfigEffects::AddSearchPath(p);
    }
    void TranslationServerEnable() override { call(translationServerEnable); }
    void TranslationServerSetAddress(uint32_t a) override { call(translationServerSetAddress, a); }
    void TranslationServerSetPort(uint16_t p) override { call(translationServerSetPort, p); }
    void TranslationServerSetText(int w, const char* t) override { call(translationServerSetText, w, t); }
    void TranslationServerSetAutomatic(bool a) override { call(translationServerSetAutomatic, a); }
    void SoundSetVolume(int v) override { call(soundSetVolume, v); }
    void MusicSetVolume(int v) override { call(musicSetVolume, v); }
    void LiveSettingsChanged() override { call(liveSettingsChanged); }
    void RefreshDisplayAfterReload() override { call(refreshDisplayAfterReload); }
    // With no function set this returns 0 rather than calling the base class, so unless the test
    // supplies one, hosts never resolve.
    int ResolveHost(const char* host, uint32_t* addresses, int capacity) override
    {
        return resolveHost ? resolveHost(host, addresses, capacity) : 0;
    }

private:
    // Arguments are taken by value and passed on unchanged. The result is discarded, so only
    // members that return void go through this helper.
    template <class F, class... A>
    static void call(const F& f, A... a)
    {
        if (f)
            f(a...);
    }
    // Stays null until the constructor stores the slot's earlier value. That value may itself be
    // null, which the destructor installs back.
    ConfigEffects* previous_ = nullptr;
};

/** Installed while it lives; a call whose function is empty does nothing. */
class FakeSharedFunctions final : public SharedFunctionServices {
public:
    // Installs and restores exactly as FakeConfigEffects does, through the shared function slot.
    FakeSharedFunctions() { previous_ = sharedFunctionSlot().install(this); }
    ~FakeSharedFunctions() override { sharedFunctionSlot().install(previous_); }
    FakeSharedFunctions(const FakeSharedFunctions&) = delete;
    FakeSharedFunctions& operator=(const FakeSharedFunctions&) = delete;

    std::function<void()> redrawAll;
    std::function<void(const WideChar* text, int32_t length, int mode)> sendUnicodeSpeech;
    std::function<void(const std::string& text)> showSystemText;

    // These three overrides test their function directly instead of going through a helper. An
    // unset one does nothing and does not reach the base class.
    void RedrawAll() override
    {
        if (redrawAll)
            redrawAll();
    }
    void SendUnicodeSpeech(const WideChar* text, int32_t length, int mode) override
    {
        if (sendUnicodeSpeech)
            sendUnicodeSpeech(text, length, mode);
    }
    void ShowSystemText(const std::string& text) override
    {
        if (showSystemText)
            showSystemText(text);
    }

private:
    SharedFunctionServices* previous_ = nullptr;
};

/** The main loop's passes as a test sets them: an empty function does what the default does. */
class LoopPasses final : public MainLoopServices {
public:
    // Unlike the two fakes above, this class never installs itself. The test has to hand an
    // instance to whatever takes the main loop's services.
    std::function<void()> afterMessage;
    std::function<uint32_t(platform::SocketWaitList& sockets)> waitSockets;
    std::function<void(int skipDraw)> gameTick;

    // With no function set, this does nothing and never calls MainLoopServices::AfterMessage.
    void AfterMessage() override
    {
        if (afterMessage)
            afterMessage();
    }
    // An unset function falls back to MainLoopServices::WaitSockets, and its result is returned as
    // is.
    uint32_t WaitSockets(platform::SocketWaitList& sockets) override
    {
        return waitSockets ? waitSockets(sockets) : MainLoopServices::WaitSockets(sockets);
    }
    // An unset function runs the base GameTick with the same skipDraw value.
    void GameTick(int skipDraw) override
    {
        if (gameTick)
            gameTick(skipDraw);
        else
            MainLoopServices::GameTick(skipDraw);
    }
};

} // namespace testsupport
