// The two sample relations every run starts with, Food and MoarFood, and the
// printing of their cross product before the first prompt. They are built
// through the engine directly, so they never enter the command log.
#pragma once

#include "engine/db_engine.h"

void loadSampleCatalogue(DBEngine& engine);
