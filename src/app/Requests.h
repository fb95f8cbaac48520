// What copies of the program ask each other over SingleInstance: the running
// copy's answers, and a later start's side of the conversation.
#pragma once

#include "app/SingleInstance.h"

namespace murokey {

class Program;

// The running copy: "activate" brings the window the user should see to the
// front (the vault dialog while it is up, else the main window); "quick-login"
// runs the quick login for the window in front, queued on the event loop
// exactly as a press of the hotkey is. Both instance and program must
// outlive the event loop.
void AnswerRequests(SingleInstance& instance, Program& program);

// A later start: passes the request on and returns the exit status, after
// telling the user on standard error when it did not get through.
int PassToRunningCopy(SingleInstance& instance, InstanceRequest request);

}  // namespace murokey
