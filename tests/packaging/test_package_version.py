#!/usr/bin/env python3
"""The Debian package's version against packaging/changelog, as dpkg reads
them: the changelog parses without a warning and its top entry is newer than
every entry below it, the package that `cpack` makes in the build folder
carries the top entry's version, and that version's game part is the game's
own version and the metainfo's newest release.

    test_package_version.py BUILD_DIR
"""
import functools
import os
import re
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PACKAGING = os.path.join(SOURCE, "packaging")


@functools.cache
def changelog_versions():
    """Each entry's version, newest first, and what the parser warned of."""
    run = subprocess.run(["dpkg-parsechangelog", "-l", os.path.join(PACKAGING, "changelog"), "--format", "rfc822",
                          "--all"], capture_output=True, text=True, check=True)
    return re.findall(r"^Version: (\S+)$", run.stdout, re.M), run.stderr


def newer(a, b):
    return subprocess.run(["dpkg", "--compare-versions", a, "gt", b]).returncode == 0


def cpack_settings():
    """The CPACK_ variables `cpack` reads in the build folder."""
    with open(os.path.join(BUILD, "CPackConfig.cmake"), encoding="utf-8") as f:
        return dict(re.findall(r'^set\((CPACK_\w+) "([^"]*)"\)$', f.read(), re.M))


class PackageVersion(unittest.TestCase):
    def test_each_changelog_entry_is_newer_than_those_below_it(self):
        versions, warnings = changelog_versions()
        self.assertEqual("", warnings)
        self.assertGreater(len(versions), 1, "the released 1.03 entry stays below the newer ones")
        for i, version in enumerate(versions):
            for older in versions[i + 1:]:
                self.assertTrue(newer(version, older), f"{version} is not newer than {older}, below it")

    def test_the_package_has_the_changelogs_top_version(self):
        top = changelog_versions()[0][0]
        cpack = cpack_settings()
        version = cpack.get("CPACK_DEBIAN_PACKAGE_VERSION", cpack.get("CPACK_PACKAGE_VERSION"))
        release = cpack.get("CPACK_DEBIAN_PACKAGE_RELEASE")
        self.assertEqual(top, f"{version}-{release}" if release else version)

    def test_the_game_part_is_the_games_version_and_the_metainfos_newest_release(self):
        top = changelog_versions()[0][0]
        game = cpack_settings()["CPACK_PACKAGE_VERSION"]  # the project's, which --version prints
        self.assertEqual(game, top.rpartition("-")[0] or top)
        metainfo = ElementTree.parse(os.path.join(PACKAGING, "org.orvalis.Orvalis.metainfo.xml"))
        releases = [r.get("version") for r in metainfo.getroot().iter("release")]
        self.assertTrue(releases)
        self.assertFalse([r for r in releases[1:] if not newer(releases[0], r)], "the newest release comes first")
        self.assertEqual(game, releases[0])


if __name__ == "__main__":
    if BUILD is None:
        sys.exit(__doc__)
    unittest.main()
