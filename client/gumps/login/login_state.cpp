/** @file The login flow's state. */
#include "client/gumps/login/login_state.h"

#include <algorithm>
#include <iterator>

LoginScreenLists& screenLists()
{
    // Built on the first call and shared by every caller afterwards; the two accessors below work
    // the same way.
    static LoginScreenLists lists;
    return lists;
}

LoginState& loginState()
{
    static LoginState state;
    return state;
}

NewCharacter& newCharacter()
{
    static NewCharacter values;
    return values;
}

void ResetLoginState()
{
    // Assigns fresh default values in place, so references already handed out stay valid and see
    // the emptied state.
    screenLists() = LoginScreenLists{};
    loginState() = LoginState{};
    newCharacter() = NewCharacter{};
}

void ResetLoginProgress()
{
    loginState().pendingCharacterText.clear();
    loginState().characterName[0] = '\0';
    ForgetCharacterPassword();
}

void ForgetCharacterPassword()
{
    LoginState& state = loginState();
    // Clears every byte, not only the first.
    std::fill(std::begin(state.characterPassword), std::end(state.characterPassword), '\0');
}
