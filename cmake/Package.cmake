# The Debian package, made by CPack from the install rules (cmake/Install.cmake):
#   cpack --config build/CPackConfig.cmake -G DEB   ->  crumbotron_VERSION_amd64.deb
# scripts/release.sh makes it with the tarball and the other artefacts.
set(CPACK_PACKAGE_NAME crumbotron)
set(CPACK_PACKAGE_VENDOR "${CRUMBOTRON_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${CRUMBOTRON_VENDOR} <${CRUMBOTRON_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small monophonic lo-fi synthesizer (LV2, VST3, stand-alone)")
# Lines under 80 columns and a blank line between paragraphs, as the
# control file wants them; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION [=[Crumbotron is a small monophonic software synthesizer with a worn, lo-fi
sound. A naive pulse or white-noise voice runs through a saturating
four-stage ladder filter swept by an LFO, then a glitch stage that
quantises, holds and flips bits; a chaos mode throws pitch jumps and gate
stutters, and four short spoken recordings fire like drum pads.

This package holds the LV2 and VST3 plug-ins for music software, the
stand-alone app (crumbotron, through ALSA or JACK) and the offline
renderer crumbotron-render.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")

# Debian names the file package_version_architecture.deb.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${CRUMBOTRON_URL}")
# The dependencies are the libraries the binaries link, as dpkg-shlibdeps
# finds them, and nothing more.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The app opens libjack at run time when it is there, and works without it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libjack-jackd2-0 | libjack-0.125")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The package is made from what the build made: CPack's install step would
# otherwise first build everything, tests and benchmarks too, on one core.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

include(CPack)
