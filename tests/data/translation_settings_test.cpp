/** @file The translation server directives of kz.cfg reach the link that language start-up installs. */
#include "client/core/config_files.h"
#include "client/core/config_store.h"
#include "client/data/data_config.h"
#include "tests/data/language_test_fixture.h"

#include "platform/net/tcp_socket.h"

namespace {

using Link = LanguageTranslationServer;

// Each test starts from an empty configuration store with the standard language codes written,
// lets the link create fake sockets that are recorded in sockets_, and installs effects_ as the
// configuration effects target; the destructor undoes each step so no later test reaches this
// fixture's lambda or members.
class TranslationSettingsTest : public testsupport::LanguageTest {
protected:
    TranslationSettingsTest()
    {
        ResetConfigStore();
        ResetConfigRunState(true);
        writeStandardCodes();
        // The link receives ownership through the unique_ptr; sockets_ keeps only the raw pointer
        // for inspection.
        Link::setSocketFactory([this] {
            auto socket = std::make_unique<platform::FakeTcpSocket>();
            sockets_.push_back(socket.get());
            return socket;
        });
        configEffectsSlot().install(&effects_);
    }
    ~TranslationSettingsTest() override
    {
        configEffectsSlot().install(nullptr);
        Link::setSocketFactory(nullptr);
        ResetConfigStore();
        ResetConfigRunState();
    }

    std::vector<platform::FakeTcpSocket*> sockets_; // owned by the link
    kzdata::DataConfigEffects effects_;
};

TEST_F(TranslationSettingsTest, DirectivesOfTheConfigurationSetUpTheLinkThatLanguagesInstall)
{
    struct Case {
        const char* name;
        const char* config;
        bool enabled;
        const char* helperPort; // "-p=..." of the started helper; null when none starts
        const char* translator;
        const char* marker;
    };
    // The first case also shows that the marker is kept to its first 15 characters; the second
    // shows the defaults, port 28888 and translator Lexara; when switched off both strings are
    // empty.
    const Case cases[] = {
        {"enabled on a configured port with its settings",
         "TranslationServer=1\r\nTranslationServerIPAddress=127.0.0.1,2900\r\n"
         "TranslationServerTranslatorName=Orin\r\nTranslationServerLexaraNFWMarker=0123456789abcdefXYZ\r\n"
         "TranslationServerLexaraTopicalGlossaries=yes\r\nTranslationServerLexaraDocumentType=t\r\n",
         true, "-p=2900", "Orin", "0123456789abcde"},
        {"enabled with defaults", "TranslationServer=true\r\n", true, "-p=28888", "Lexara", ""},
        {"switched off: nothing starts", "TranslationServer=off\r\nTranslationServerIPAddress=127.0.0.1,2900\r\n",
         false, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case resets the link, the store and the socket list, so nothing from an earlier
        // case is counted.
        Link::resetForTests();
        ResetConfigStore();
        sockets_.clear();
        // The fake launcher replaces the platform's process launcher for this case only.
        platform::FakeProcessLauncher launcher;
        platform::ProcessLauncher* previous = platform_.platform().processes;
        platform_.platform().processes = &launcher;
        write("kz.cfg", std::string(c.config));

        ASSERT_TRUE(ReadConfig("kz.cfg", true));
        LanguageManager::startup();

        // Start-up installs the link even when it is disabled.
        EXPECT_TRUE(Link::isInstalled());
        EXPECT_EQ(Link::isEnabled(), c.enabled);
        EXPECT_STREQ(Link::translatorName(), c.translator);
        EXPECT_STREQ(Link::nfwMarker(), c.marker);
        if (c.helperPort) {
            ASSERT_EQ(launcher.spawns().size(), 1u);
            // The helper's first argument carries the port as "-p=port", and the single socket
            // connects to kLocalHost on that same port.
            EXPECT_EQ(launcher.spawns()[0].argv.at(1), c.helperPort);
            ASSERT_EQ(sockets_.size(), 1u);
            EXPECT_EQ(sockets_[0]->lastAddress(), Link::kLocalHost);
            EXPECT_EQ(std::string("-p=") + std::to_string(sockets_[0]->lastPort()), c.helperPort);
        } else {
            EXPECT_TRUE(launcher.spawns().empty());
            EXPECT_TRUE(sockets_.empty());
        }

        LanguageManager::shutdown();
        // The previous launcher must be put back before this iteration's local launcher is
        // destroyed.
        platform_.platform().processes = previous;
    }
}

} // namespace
