"""The module describes itself: a docstring on every public name, and stubs of the extension
that name what it holds, so that editors complete and check calls."""

import ast
import inspect
import pathlib

import bchbench
from bchbench import _engine


def public(names):
    return [name for name in names if not name.startswith("_")]


def test_every_public_name_has_a_docstring():
    for name in bchbench.__all__:
        value = getattr(bchbench, name)
        if callable(value):
            assert inspect.getdoc(value), name
    for cls in (bchbench.Code, bchbench.Decoder):
        for name in public(vars(cls)):
            assert inspect.getdoc(getattr(cls, name)), f"{cls.__name__}.{name}"


def test_stubs_name_what_the_extension_holds():
    stub = ast.parse(pathlib.Path(_engine.__file__).with_name("_engine.pyi").read_text())
    top = {node.name: node for node in stub.body
           if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    assert set(top) - {"Blocks"} >= set(public(vars(_engine))) - {"Blocks"}
    for cls in (bchbench.Code, bchbench.Decoder):
        stubbed = {node.name for node in top[cls.__name__].body if isinstance(node, ast.FunctionDef)}
        held = {name for name in vars(cls) if not name.startswith("__")}
        assert stubbed == held, cls.__name__
