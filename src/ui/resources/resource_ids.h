// Identifiers of the program file's resources; read by the resource compiler
// too, so plain macros only.
#pragma once

#define TALLOWICK_ICON_ID 1
// The manifest Windows reads when it starts the program (the value of
// CREATEPROCESS_MANIFEST_RESOURCE_ID).
#define TALLOWICK_MANIFEST_ID 1
