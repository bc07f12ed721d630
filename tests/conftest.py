import pytest
from hypothesis import settings

# Speed is the benchmarks' business: a per-example deadline only measures how busy the machine
# is (CI shares two cores with its builds), so no property test fails for taking its time.
settings.register_profile("rsl", deadline=None)
settings.load_profile("rsl")


@pytest.fixture
def in_tmp_dir(tmp_path, monkeypatch):
    """Run in a fresh directory: wu_decode appends its trace to ./debug.txt."""
    monkeypatch.chdir(tmp_path)
    return tmp_path
