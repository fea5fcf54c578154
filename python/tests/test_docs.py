"""The Python examples of docs/python.md run as they stand, each on its own, the notebooks'
figures included."""

import os
import re

import conftest


def python_blocks(text):
    return re.findall(r"^```python\n(.*?)^```", text, flags=re.MULTILINE | re.DOTALL)


def test_the_examples_run_and_draw_the_figure(tmp_path, monkeypatch, capsys):
    blocks = python_blocks((conftest.SOURCE / "docs" / "python.md").read_text())
    assert len(blocks) >= 4
    # The examples name the repository's files from its root; the figure lands in tmp_path.
    for folder in ("app", "examples"):
        os.symlink(conftest.SOURCE / folder, tmp_path / folder)
    monkeypatch.chdir(tmp_path)
    # Each example on its own, as a reader copies it: its imports and inputs are its own.
    for block in blocks:
        exec(compile(block, "docs/python.md", "exec"), {"__name__": "__main__"})
    for figure in ("survey-and-curve.png", "python-decoder.png"):
        assert (tmp_path / figure).read_bytes()[:8] == b"\x89PNG\r\n\x1a\n", figure
    assert "line 4 has 4 binary digits where 32 are needed" in capsys.readouterr().out
