// The two sample relations every run starts with, Food and MoarFood, and the
// printing of their cross product before the first prompt. They are built
// through the engine directly, so they never enter the command log.
#pragma once

#include "engine/db_engine.h"

void loadSampleCatalogue(DBEngine& engine);
// The two relations alone, printing nothing (a new session at the terminal).
void createSampleRelations(DBEngine& engine);
