#pragma once

#include <functional>
#include <string>

namespace platform::registry {

// The registry tells a hive file it set aside (and one it could not set aside) itself, once,
// through the teller the program gives it at its start: the call that met the damage goes on
// with the empty hive and succeeds, so no caller has to. Until a teller is given the messages
// are kept, and the teller is given them first; each damage is told once. The teller is
// called on the thread of the registry call that met the damage (or that gives the teller),
// never while a hive's lock is held, one message at a time; it may call the registry itself.
// An empty function takes the teller back: once this returns, the teller taken back is called
// no more from any other thread, and later messages are kept again. Any thread.
void TellDamageBy(std::function<void(const std::string& message)> tell);

// Keeps `message`, of a file just set aside, for the teller (the registry's own files only);
// told by TellNotedDamage.
void NoteDamage(const std::string& message);

// The same for damage that stays where it was met (a file that could not be set aside), met
// again by every call: a message told once is not told again.
void NoteLastingDamage(const std::string& message);

// Tells the messages kept when there is a teller; the registry calls it once it holds no lock.
void TellNotedDamage();

}  // namespace platform::registry
