// Resource ids shared by the program's resource script and its code; plain #defines so that the
// resource compiler can read them too.
#ifndef QUORVEL_UI_WINDOWS_RESOURCE_IDS_H
#define QUORVEL_UI_WINDOWS_RESOURCE_IDS_H

#define QUORVEL_ICON_ID 1

// The manifest that Windows reads when it starts the program: resource type RT_MANIFEST, id
// CREATEPROCESS_MANIFEST_RESOURCE_ID.
#define QUORVEL_MANIFEST_TYPE 24
#define QUORVEL_MANIFEST_ID 1

#endif
