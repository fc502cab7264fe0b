"""Where the shared benchmark data is: $QORVY_SHARED_DATA, else ../shared/data
beside the project, else /work/shared/data. Callers skip when it is absent."""
import os

_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def shared_data(*parts):
    candidates = [os.environ.get("QORVY_SHARED_DATA"),
                  os.path.join(os.path.dirname(_ROOT), "shared", "data"),
                  "/work/shared/data"]
    for c in candidates:
        if c and os.path.isdir(c):
            return os.path.join(c, *parts)
    return os.path.join(os.path.dirname(_ROOT), "shared", "data", *parts)
