"""What the comparison scripts share: finding the built zebtool and saying
whether a measured ratio meets its target."""
import os
import sys


def built_zebtool(script):
    """The zebtool of the build folder named on the command line (default
    build), or None after a line saying the comparison is skipped."""
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    zebtool = os.path.join(build, "tools", "zebtool")
    if not os.access(zebtool, os.X_OK):
        print(f"{script}: {zebtool} not built; skipped")
        return None
    return zebtool


def verdict(ratio, target):
    return f"{ratio:.2f} (target <= {target}: {'met' if ratio <= target else 'NOT met'})"
