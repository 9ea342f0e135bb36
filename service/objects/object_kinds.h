#pragma once

class UnitKinds;

// Registers the channel and control classes of this library with a unit kind registry, so that
// units make their children from them. Called once, before any unit is made.
void RegisterObjectKinds(UnitKinds& kinds);

// The same for the server's registry (UnitKinds::Server()), once per process; later calls do
// nothing.
void RegisterServerObjectKinds();
