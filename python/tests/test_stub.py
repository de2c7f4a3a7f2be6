"""The type stub describes the module: mypy's stubtest compares it with the built package, and
the signatures that pybind11 writes at the head of each docstring are compared with the stub's,
argument by argument, as Python code rather than as text, so that any pybind11 passes."""

import ast
import inspect
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

import frc

STUB = pathlib.Path(frc.__file__).parent / "__init__.pyi"
ALLOWLIST = pathlib.Path(__file__).parent / "stubtest-allowlist.txt"
MYPY_CONFIG = pathlib.Path(__file__).parent / "stubtest-mypy.ini"

# pybind11's classes: their methods and properties carry pybind11's signatures.
BOUND_CLASSES = ["CadenceRow", "Converter", "Field", "Format"]

# Type names that the stub spells otherwise than pybind11: an int argument is taken through
# __index__, which the stub says as SupportsIndex where numpy's integers are common.
SAME_TYPE = {"supportsindex": "int"}
WRAPPERS = {"optional", "union", "typing", "none"}


def stubtest(package_dir, tmp_path):
    environment = dict(os.environ, PYTHONPATH=str(package_dir))
    return subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "frc", "--allowlist", str(ALLOWLIST),
         "--mypy-config-file", str(MYPY_CONFIG)],
        env=environment, cwd=tmp_path, capture_output=True, text=True, check=False)


@pytest.fixture
def package_dir():
    pytest.importorskip("mypy.stubtest", reason="mypy is not installed (Debian: python3-mypy)")
    return pathlib.Path(frc.__file__).parent.parent


def test_stubtest_passes_on_the_built_package(package_dir, tmp_path):
    result = stubtest(package_dir, tmp_path)
    assert result.returncode == 0, result.stdout + result.stderr


def test_stubtest_sees_a_getter_missing_from_the_stub(package_dir, tmp_path):
    # The check above is only worth its pass if stubtest reads this stub against this module.
    copy = tmp_path / "package"
    shutil.copytree(package_dir / "frc", copy / "frc")
    stub = copy / "frc" / "__init__.pyi"
    text = stub.read_text()
    getter = "    @property\n    def duplicate(self) -> int: ...\n"
    assert getter in text
    stub.write_text(text.replace(getter, ""))
    result = stubtest(copy, tmp_path)
    assert result.returncode != 0
    assert "frc.Converter.duplicate is not present in stub" in result.stdout


def stub_tree():
    return ast.parse(STUB.read_text())


def stub_aliases(tree):
    return {node.targets[0].id: node.value for node in tree.body
            if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name)}


def type_names(node, aliases):
    """The type names an annotation is made of, in lower case, without Optional and Union: a
    dotted name by its last part (frc._frc.Converter is Converter), the stub's aliases resolved."""
    if node is None or isinstance(node, ast.Constant) and node.value is None:
        return set()
    if isinstance(node, ast.Constant) and isinstance(node.value, str):
        return type_names(ast.parse(node.value, mode="eval").body, aliases)
    if isinstance(node, ast.Name) and node.id in aliases:
        return type_names(aliases[node.id], aliases)
    if isinstance(node, ast.Name):
        names = {node.id.lower()}
    elif isinstance(node, ast.Attribute):
        names = {node.attr.lower()}
    elif isinstance(node, ast.Subscript):
        names = type_names(node.value, aliases) | type_names(node.slice, aliases)
    elif isinstance(node, (ast.Tuple, ast.List)):
        names = set().union(*(type_names(element, aliases) for element in node.elts))
    elif isinstance(node, ast.BinOp):  # X | Y
        names = type_names(node.left, aliases) | type_names(node.right, aliases)
    else:
        raise AssertionError(f"an annotation this test does not read: {ast.dump(node)}")
    return {SAME_TYPE.get(name, name) for name in names} - WRAPPERS


def arguments_of(function):
    """(positional, keyword-only) lists of (name, annotation, default or inspect.Parameter.empty),
    without self."""
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [inspect.Parameter.empty] * (len(positional) - len(arguments.defaults))
    defaults += [ast.literal_eval(value) for value in arguments.defaults]
    keyword = [inspect.Parameter.empty if value is None else ast.literal_eval(value)
               for value in arguments.kw_defaults]
    listed = lambda args, values: [(a.arg, a.annotation, d) for a, d in zip(args, values)]
    positional = listed(positional, defaults)
    if positional and positional[0][0] in ("self", "arg0"):
        positional = positional[1:]
    return positional, listed(arguments.kwonlyargs, keyword)


def runtime_signature(documented):
    """The signature at the head of a pybind11 docstring, as a parsed def."""
    line = documented.__doc__.splitlines()[0]
    if line.startswith("("):  # a property's getter has no name
        line = "getter" + line
    return ast.parse(f"def {line}: ...").body[0]


def stub_functions(tree):
    """Each function of the stub that pybind11 binds, by its place: ("cadence",),
    ("Converter", "push"), ...; properties as ("Converter", "frames_in", "property")."""
    found = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found[(node.name,)] = node
        elif isinstance(node, ast.ClassDef) and node.name in BOUND_CLASSES:
            for member in node.body:
                if not isinstance(member, ast.FunctionDef):
                    continue
                if any(isinstance(d, ast.Name) and d.id == "property"
                       for d in member.decorator_list):
                    found[(node.name, member.name, "property")] = member
                elif member.name == "__init__" or not member.name.startswith("__"):
                    found[(node.name, member.name)] = member
    return found


def runtime_object(place):
    value = getattr(frc, place[0])
    for name in place[1:2]:
        value = getattr(value, name)
    return value.fget if place[2:] == ("property",) else value


def test_signatures_match_the_stub():
    tree = stub_tree()
    aliases = stub_aliases(tree)
    functions = stub_functions(tree)
    assert ("Converter", "__init__") in functions and ("Converter", "duplicate", "property") in functions
    for place, stub in functions.items():
        where = ".".join(place[:2])
        runtime = runtime_signature(runtime_object(place))
        stub_arguments, runtime_arguments = arguments_of(stub), arguments_of(runtime)
        for kind, stub_list, runtime_list in zip(("positional", "keyword"), stub_arguments,
                                                 runtime_arguments):
            assert [a[0] for a in runtime_list] == [a[0] for a in stub_list], f"{where}: {kind}"
            for (name, stub_type, stub_default), (_, runtime_type, runtime_default) in zip(
                    stub_list, runtime_list):
                assert runtime_default == stub_default, f"{where}({name}): default"
                stub_names = type_names(stub_type, aliases)
                if "any" not in stub_names:
                    assert type_names(runtime_type, aliases) == stub_names, f"{where}({name})"
        # pybind11 names a returned py::list a list, where the stub says of what.
        assert type_names(runtime.returns, aliases) <= type_names(stub.returns, aliases), where


def test_help_shows_the_types_of_the_arguments():
    text = frc.Converter.__init__.__doc__.splitlines()[0]
    for argument in ["width: int", "height: int", "progressive: bool", "field_order: str"]:
        assert argument in text
    assert ": object" not in text


def test_the_stub_names_what_the_module_has():
    tree = stub_tree()
    names = {node.name for node in tree.body
             if isinstance(node, (ast.ClassDef, ast.FunctionDef)) and not node.name.startswith("_")}
    # and what it re-exports from the package's typed Python ("from ._files import x as x")
    names |= {alias.asname for node in tree.body if isinstance(node, ast.ImportFrom)
              for alias in node.names if alias.asname == alias.name}
    assert names == set(frc.__all__) - {"__version__", "TICKS_PER_SECOND"}
    (converter,) = [n for n in tree.body if isinstance(n, ast.ClassDef) and n.name == "Converter"]
    methods = {n.name for n in converter.body if isinstance(n, ast.FunctionDef)} - {"__init__"}
    assert all(hasattr(frc.Converter, name) for name in methods)
    public = {name for name in dir(frc.Converter) if not name.startswith("_")}
    assert public <= methods
