"""What setup.exe takes for a key of setup.ini that the file leaves out, for the release command's scripts.

The defaults' home is setup.exe's table of keys, config/setup_ini_keys.h; this is its copy for Python,
which the test release.ini_defaults holds equal to it. Keys are (section, key) in lower case: setup.exe
reads the names in any letter case.
"""

DEFAULTS = {
    ("startup", "appname"): "Strandvue",
    ("startup", "companyname"): "Calverin",
    ("startup", "version"): "1.00.00",
    ("customized_setting", "appfoldername"): "QRT50X",
    ("customized_setting", "appfilename"): "DORiveZavuv.exe",
    ("customized_setting", "launchapinsilentmode"): "0",
}


def default(section, key):
    """setup.exe's default for key of section, the names in any letter case."""
    return DEFAULTS[(section.lower(), key.lower())]
