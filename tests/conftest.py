import pytest


@pytest.fixture
def in_tmp_dir(tmp_path, monkeypatch):
    """Run in a fresh directory: wu_decode appends its trace to ./debug.txt."""
    monkeypatch.chdir(tmp_path)
    return tmp_path
