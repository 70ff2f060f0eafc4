/** @file What the main loop of the running client calls between its passes. */
#include "client/data/client_main_loop.h"

#include "client/data/translation_link.h"
#include "client/net/server_sessions.h"

void ClientMainLoop::AfterMessage()
{
    LanguageTranslationServer::Packet::update();
}

void ClientMainLoop::PollConnections()
{
    PollServerSessions();
}

void ClientMainLoop::PollMessageSocket()
{
    ::PollMessageSocket();
}

uint32_t ClientMainLoop::WaitSockets(platform::SocketWaitList& sockets)
{
    AddSessionSocketsToWait(sockets);
    LanguageTranslationServer::Packet::addToWait(sockets);
    // Their sockets wake the loop: the tick's pace alone bounds the wait.
    return UINT32_MAX;
}
