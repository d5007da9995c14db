find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian's JUCE leaves the audio and image codecs to the system libraries.
pkg_check_modules(CRUMBOTRON_CODECS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
