# Who makes the instrument and the names it goes by, said once: the plug-ins,
# the Turtle, the packages and the host tests take them from here, and the
# scripts read this file (scripts/identity.sh). The version is project()'s.
set(CRUMBOTRON_VENDOR "TALLOWMERE LABS")
set(CRUMBOTRON_VENDOR_URL "https://tallowmere-labs.example/")
set(CRUMBOTRON_MAIL "crumbotron@tallowmere-labs.example")
set(CRUMBOTRON_URL "https://tallowmere-labs.example/plugins/crumbotron")
# The plug-ins' ids, by which hosts keep them in their sessions: they stay
# these even if the homepage above moves.
set(CRUMBOTRON_LV2_URI "https://tallowmere-labs.example/plugins/crumbotron")
set(CRUMBOTRON_CLAP_ID "example.tallowmere-labs.crumbotron")
# The bundle id, which names the desktop entry, the icons and the metainfo.
set(CRUMBOTRON_APP_ID "com.tallowmerelabs.crumbotron")

# The same for the code, in the targets that link this.
add_library(crumbotron_identity INTERFACE)
target_compile_definitions(crumbotron_identity INTERFACE
    "CRUMBOTRON_VERSION=\"${PROJECT_VERSION}\""
    CRUMBOTRON_VERSION_MINOR=${PROJECT_VERSION_MINOR}
    CRUMBOTRON_VERSION_MICRO=${PROJECT_VERSION_PATCH}
    "CRUMBOTRON_VENDOR=\"${CRUMBOTRON_VENDOR}\""
    "CRUMBOTRON_VENDOR_URL=\"${CRUMBOTRON_VENDOR_URL}\""
    "CRUMBOTRON_MAIL=\"${CRUMBOTRON_MAIL}\""
    "CRUMBOTRON_URL=\"${CRUMBOTRON_URL}\""
    "CRUMBOTRON_LV2_URI=\"${CRUMBOTRON_LV2_URI}\""
    "CRUMBOTRON_CLAP_ID=\"${CRUMBOTRON_CLAP_ID}\"")
