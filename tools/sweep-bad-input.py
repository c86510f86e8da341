#!/usr/bin/env python3
"""Seeded bad-input sweep: mutated example libraries on the sanitizer build.

Each case starts from one of the example libraries (db/schema.sql plus
examples/example_request.sql, with examples/example_rec.sql and/or
examples/example_profiles.sql), sets the request type, algorithm code and
scenario, applies zero to three mutations (NULLs, text in numbers, 0, -1,
huge and non-finite values, scaled columns, duplicated, deleted and added
rows, GLOBAL_SETTING values) and runs one statement with random options
through zandrel-run. A run is a finding when it dies by a signal, leaves a
sanitizer report or a module assertion, runs past the timeout, writes a
non-finite number or a NULL where a number belongs into a result table, or,
with a return code below 1000, publishes orders that do not add up (stores
receiving more than their DC buys, negative counts or costs, SKU
quantities that the packs do not give, objective rows that do not sum).

The same seed gives the same cases: case N of a seed depends on neither
--count nor -j (--types, --codes and --scenarios narrow its choices, so a
filtered sweep has cases of its own). Besides the checks above, a case
with no mutation that stops (rc 1000 and more) is a finding, and so is a
second run in one library that stops and leaves result tables of both runs
(some cheap cases run once before their mutations); --twice runs each
heuristic case again and compares the result tables.

Every finding is kept under OUT/cases/ID with its SQL and statement, and is
replayed with one command:

    tools/sweep-bad-input.py --replay ID [--out OUT]     (or a path to case.json)

Needs the sanitizer build (tools/test-sanitize.sh, or --make-build for the
module and runner alone). Python 3 standard library only; not part of CI.
"""

import argparse
import concurrent.futures
import contextlib
import hashlib
import json
import math
import os
import random
import re
import resource
import shutil
import signal
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent

TYPES = ["PSS", "PLK", "LKD", "LDO", "OPT", "REC", "RECO", "LDR", "LDRO"]
# Types that plan orders and so write the order result tables.
ORDER_TYPES = {"LDO", "OPT", "REC", "RECO", "LDR", "LDRO"}

REQUEST_SQL = "examples/example_request.sql"
REC_SQL = "examples/example_rec.sql"
PROFILES_SQL = "examples/example_profiles.sql"
BASES = {
    "example": [REQUEST_SQL],
    "profiles": [REQUEST_SQL, PROFILES_SQL],
    "rec": [REQUEST_SQL, REC_SQL],
    "rec_profiles": [REQUEST_SQL, REC_SQL, PROFILES_SQL],
}
TYPE_BASE = {
    "PSS": "profiles", "PLK": "profiles", "LKD": "profiles", "LDO": "profiles",
    "OPT": "example", "REC": "rec", "RECO": "rec", "LDR": "rec_profiles", "LDRO": "rec_profiles",
}

# Limits that make scenarios 1 and 2 plan with limits instead of falling
# back to scenario 0 (an empty REQ_PACK_GEO_CONSTR gives message 170).
SCENARIO_LIMITS = {
    1: ("INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE) "
        "SELECT dl.DELIVERY_ID, h.PACK_ID, g.GEO_ID, CASE WHEN h.PACK_ID = 'BK_TEE_CREW_M' THEN 2 ELSE 0 END, "
        "CASE WHEN h.PACK_ID = 'PP_TEE_CREW' THEN 1 ELSE 1000 END, h.PACK_TYPE "
        "FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl "
        "CROSS JOIN (SELECT 'DC_EAST' AS GEO_ID UNION ALL SELECT 'DC_WEST') g;"),
    2: ("INSERT INTO REQ_PACK_GEO_CONSTR (DELIVERY_ID, PACK_ID, GEO_ID, NUM_PACK_MIN, NUM_PACK_MAX, PACK_TYPE) "
        "SELECT dl.DELIVERY_ID, h.PACK_ID, 'CHAIN', 0, 1000, h.PACK_TYPE "
        "FROM REQ_PACK_HIER h CROSS JOIN REQ_DELIVERY dl;"),
}

# Values written into numeric columns. Text that SQLite cannot read as a
# number stays text in a REAL column ("text in numbers"); 9e999 is stored
# as infinity. Weighted toward the values that found faults before.
NUMERIC_VALUES = [
    ("NULL", 6), ("0", 6), ("-1", 6), ("-2", 2), ("0.5", 2), ("2.5", 2), ("-0.5", 2),
    ("1e300", 5), ("-1e300", 2), ("9e999", 6), ("-9e999", 4), ("2147483647", 2), ("2147483648", 4),
    ("4294967296", 2), ("1e25", 4), ("1e30", 4), ("1e15", 2), ("100000", 3), ("10000000", 2),
    ("'abc'", 4), ("''", 2), ("' '", 1), ("'1,5'", 1), ("'12abc'", 1), ("'inf'", 2), ("'nan'", 2),
    ("'-inf'", 1), ("X'00ff'", 1), ("1e-300", 1), ("4.9e-324", 1), ("'24 units'", 2), ("'$25'", 1),
    ("1.5", 2), ("3e9", 2),
    # Computed values a hair from whole, as spreadsheets and SQL leave them.
    ("0.1*3*100", 2), ("0.1*3*1000", 2), ("0.57*100", 1), ("2147483647.0000002", 1),
]
TEXT_VALUES = [
    ("NULL", 6), ("''", 5), ("' '", 2), ("'NO_SUCH_ID'", 5), ("'%s%n%d{1}'", 2), ("'a''b\"c'", 1),
    ("'" + "X" * 300 + "'", 2), ("'\u00c9T\u00c9'", 1), ("5", 2), ("X'00ff'", 1),
    # Ids past the 32 bytes an id keeps: cut inside a character, or one
    # that another id shares its first 32 bytes with.
    ("'A\u5e97\u8217_\u6771\u4eac_\u6e0b\u8c37_\u30bb\u30f3\u30bf\u30fc\u8857'", 2),
    ("'STORE_001_WITH_A_VERY_LONG_NAME_X'", 2),
    # Ids that read alike: NUL bytes inside, and one exactly 32 bytes long
    # beside a 33-byte one that starts with it.
    ("CAST(X'4443004541' AS TEXT)", 1), ("CAST(X'53544f52455f30303100' AS TEXT)", 1),
    ("'" + "K" * 32 + "'", 1), ("'" + "K" * 32 + "M'", 1),
]
# GLOBAL_SETTING values are text; these are the texts a planner gets wrong.
SETTING_VALUES = [
    ("NULL", 3), ("''", 3), ("'abc'", 3), ("'-1'", 4), ("'0'", 4), ("'1'", 3), ("'2'", 2), ("'3'", 2),
    ("'0.5'", 2), ("'100'", 2), ("'1e300'", 3), ("'9e999'", 3), ("'-9e999'", 1), ("'2147483648'", 3),
    ("'1e25'", 2), ("'inf'", 2), ("'nan'", 2), ("' 1'", 1), ("'3.0000000000000004'", 1), ("'.02'", 1),
    # Longer than the 101 bytes a value is read in, a NUL byte, trailing blanks.
    ("'" + "0" * 101 + "1'", 1), ("'1' || char(0)", 1), ("'1" + " " * 150 + "'", 1),
]
SETTING_NAMES = [
    "ADJUST_ORDER_QTY_MAX_FLG", "ADJUST_ORDER_QTY_MIN_FLG", "ALLOCATION_PROD_LVL", "ALLOW_ADDITIONAL_CONFIGS",
    "ALLOW_ADDITIONAL_REPAIR_STEP", "ALLOW_MULTI_STYLE_PACK_REC", "ALLOW_NEAR_MATCH", "ALLOW_STORE_CATEGORY",
    "ALLOW_UNITS_FOR_ZERO_NEED", "ALLOW_UNREQUESTED_SKUS", "CORRECT_OPT_MISMATCH", "DEDUPE_MULTIPLE_BULK_PACKS",
    "DEFAULT_STORE_CATEGORY", "DISPLAY_ALL_WARNING_MSGS", "ENFORCE_CONSTRAINTS_IN_PACK_REC", "ENFORCE_FAIR_SHARING",
    "ENFORCE_ORDER_CONSTR_BY_COST", "ENFORCE_TOTAL_QTY_METHOD", "FORCE_ALLOCATION_QTY", "FORCE_MIN_SKU_STORE_PACK",
    "GEO_PROD_LOW_DATA_LVL_SIZE", "HANDLING_COST_FACTOR", "IGNORE_DC_IN_REPAIR", "MAX_OPT_GAP", "MAX_TIME_OPTIMIZE",
    "MILP_HEURISTICS", "MISMATCH_PENALTY_FACTOR", "MISMATCH_RATE_DEFAULT", "MUST_MEET_SKU_MIN",
    "NUM_OF_MESSAGES_PER_TYPE", "OVER_PENALTY_FACTOR", "PACK_INCLUDE_SKU_THRESHOLD", "PREFER_BULK_PACKS",
    "REC_PACKS_CONTAIN_ALL_SKUS", "SIZE_TRANSLATION_PROD_LVL", "SRC_SIZE_CD_ATTR", "UNDER_PENALTY_FACTOR",
    "USE_PROFILE_ATTRIBUTES", "VENDOR_ATTR",
]
# Plausible numbers for columns of rows that the sweep adds.
SMALL_NUMBERS = ["0", "1", "2", "3", "5", "10", "12", "40", "100", "-1", "0.5"]

# Statement options: mostly values in range, some outside (3000), a few odd.
OPTION_VALUES = {
    "V": ["0", "1", "1", "2"],
    "MEMTRACE": ["0", "1"],
    "MAXTIME": ["0", "0.01", "0.5", "1", "2", "-1", "abc", "9e999", "1e300", "nan"],
    "MAXNODES": ["0", "1", "10", "1000", "2147483648", "1e300", "-1"],
    "MAXSOLS": ["1", "2", "5", "0", "2147483648"],
    "ABSOBJGAP": ["0", "1", "1e9", "1e300", "-1"],
    "RELOBJGAP": ["0", "1e-9", "0.5", "1", "1.5"],
    "INTTOL": ["0", "0.00001", "0.1", "0.5", "0.99", "1", "2"],
    "CUTOFF": ["0", "-1", "100", "1e30", "-1e30", "1e300", "9e999"],
    "TARGET": ["0", "100", "1e30", "-1e300"],
    "MIPCUTS": ["-1", "0", "1", "2", "3", "AUTOMATIC", "NONE", "MODERATE", "AGGRESSIVE", "FOO"],
    "MIPHEUR": ["-1", "0", "1", "2", "3", "4", "AUTOMATIC", "NONE", "BASIC", "MODERATE", "AGGRESSIVE"],
    "SOLVER": ["1", "2", "PRIMAL", "DUAL", "PS", "DS", "3"],
    "PRINTFREQ": ["0", "1", "-5", "100", "2147483648"],
    "PRINTLEVEL": ["0", "1", "2"],
    "PRINTLEVEL2": ["0", "1", "2", "3", "NONE", "AGGRESSIVE", "4"],
    "PFLOGLEVEL": ["0", "1", "3", "-1"],
    "DOORDERUNITCOUNT": ["0", "1"],
    "DOBENCHONE": ["0", "1"],
    "DOBENCHEACHNO": ["0", "1"],
    "DOMAIN": ["0", "1"],
}
# A MILP run gets a small CPU limit per solve so that a case ends in seconds.
MILP_MAXTIME = ["0.01", "0.5", "1", "1", "2"]

# Numeric result columns that never hold a missing value; SQLite stores a
# NaN as NULL, so a NULL here is a NaN or a missing key let through.
NEVER_NULL = {
    "RES_PACK_TOTAL": ["DELIVERY_ID", "PACK_TYPE", "PACK_OPEN_COST", "NUM_OUTERS", "NUM_OPENED_OUTERS", "REQUEST_ID"],
    "RES_PACK_GEO_QTY": ["DELIVERY_ID", "PACK_TYPE", "OUTER_PACK_HANDLE_COST", "INNER_PACK_HANDLE_COST",
                         "NUM_UNOPEN_OUTERS", "NUM_LOOSE_INNERS", "REQUEST_ID"],
    "RES_PROD_GEO_SIZE_QTY": ["DELIVERY_ID", "SRC_SIZE_CD", "NUM_PLANNED_ORDER", "NUM_OVER", "NUM_UNDER",
                              "REQUEST_ID"],
    "RES_OPT_OBJECTIVE_VALUE": ["DELIVERY_ID", "HANDLING_COST", "MISMATCH_PENALTY_COST", "TOTAL_COST", "REQUEST_ID"],
    "RES_PACK": ["NUM_OF_UNITS", "REQUEST_ID"],
    "RES_PACK_HIER": ["PACK_TYPE", "NUM_OF_INNERS", "REQUEST_ID"],
    "RES_PACK_GEO_CONSTR": ["DELIVERY_ID", "PACK_TYPE", "NUM_PACK_MIN", "NUM_PACK_MAX", "REQUEST_ID"],
    "RES_STORE_SIZE_NEED": ["DELIVERY_ID", "SRC_SIZE_CD", "SIZE_NEED_QTY", "REQUEST_ID"],
    "RES_PROFILE_CLUSTER_CONTRIB": ["DELIVERY_ID", "PROFILE_ID", "CLUSTER_ID", "SRC_SIZE_CD", "CONTRIB_PCT",
                                    "REQUEST_ID"],
    "RES_PROD_GEO_PROFILE": ["DELIVERY_ID", "PROFILE_ID", "CLUSTER_ID", "TOTAL_SCORE", "NEAR_MATCH_FLG",
                             "REQUEST_ID"],
    "RES_MESSAGE": ["MESSAGE_SK", "MESSAGE_TEXT"],
}
# Counts and costs that are never negative in a plan (checked below 1000).
NON_NEGATIVE = {
    "RES_PACK_TOTAL": ["PACK_OPEN_COST", "NUM_OUTERS", "NUM_OPENED_OUTERS"],
    "RES_PACK_GEO_QTY": ["OUTER_PACK_HANDLE_COST", "INNER_PACK_HANDLE_COST", "NUM_UNOPEN_OUTERS",
                         "NUM_LOOSE_INNERS"],
    "RES_PROD_GEO_SIZE_QTY": ["NUM_PLANNED_ORDER", "NUM_OVER", "NUM_UNDER"],
    "RES_OPT_OBJECTIVE_VALUE": ["HANDLING_COST", "MISMATCH_PENALTY_COST", "TOTAL_COST"],
    "RES_STORE_SIZE_NEED": ["SIZE_NEED_QTY"],
    "RES_PROFILE_CLUSTER_CONTRIB": ["CONTRIB_PCT"],
}
# Whole counts.
COUNT_COLUMNS = {
    "RES_PACK_TOTAL": ["NUM_OUTERS", "NUM_OPENED_OUTERS"],
    "RES_PACK_GEO_QTY": ["NUM_UNOPEN_OUTERS", "NUM_LOOSE_INNERS"],
    "RES_PROD_GEO_SIZE_QTY": ["NUM_PLANNED_ORDER"],
    "RES_PACK_HIER": ["NUM_OF_INNERS"],
    "RES_PACK_GEO_CONSTR": ["NUM_PACK_MIN", "NUM_PACK_MAX"],
}
# Tables whose change makes the SKU-to-size map or the pack contents of the
# clean example unreliable for the quantity check.
STRUCTURE_TABLES = {"T_PRODUCT_DM", "T_PROD_HIER_ASSOC_DM", "PRODUCT_ATTRIBUTES", "T_SIZE_TRANSLATION",
                    "ATTRIBUTE_KEYS", "REQ_PACK", "REQ_PACK_HIER", "PACK_DM", "PACK_PROD", "GLOBAL_SETTING",
                    "REQ_STORE_SIZE_NEED"}

FINDING_CLASSES = ["signal", "sanitizer", "memory", "timeout", "no-rc", "exit-status", "assertion", "nonfinite",
                   "null", "negative", "count", "range", "orders", "units", "objective", "limits", "no-message",
                   "mixed", "fatal-clean", "nondeterministic", "utf8"]


def weighted(rng, pairs):
    return rng.choices([v for v, _ in pairs], [w for _, w in pairs])[0]


PROFILE_TABLES = re.compile(r"^(REQ_)?PROFILE|^REQ_PROD_SIZE$|^REQ_PROD_GEO_PROFILE$|^REQ_PROD_ATTR$|"
                            r"^STORE_CATEGORY|^REQ_INVENTORY$|^INVENTORY_FACT$|^FUTURE_RECEIPTS$")
ORDER_TABLES_IN = re.compile(r"^REQ_PACK|^PACK_|^REQ_DC_STORE$|^PROD_DC_STORE$|^REQ_SKU_STORE_MIN$|"
                             r"^REQ_ORDER_QTY_CONSTR$|^ZANDREL_|^REQ_PROD_GEO_(COST|MISMATCH)|^REQ_STORE_SIZE_NEED$")


def table_weight(table, rtype):
    """How often a mutation lands in a table: the planning tables that the
    request type reads most (needs, packs, costs, limits, profiles); the
    hierarchies, settings and the request, which every type reads and whose
    faults mostly meet the reader's checks, less; the rest least."""
    if table.startswith("REQ_PACKREC_"):
        return 6 if rtype in ("REC", "RECO", "LDR", "LDRO") else 1
    if PROFILE_TABLES.search(table):
        return 6 if rtype in ("PSS", "PLK", "LKD", "LDO", "LDR", "LDRO") else 1
    if ORDER_TABLES_IN.search(table):
        return 6 if rtype in ORDER_TYPES else 1
    return 2


def is_key(column):
    """Ids, keys, codes, names and levels, as against quantities, costs,
    limits and flags."""
    return bool(re.search(r"(_ID|_SK|_CD|_NM|_LVL|_TYPE|_DT|_ATTR_VALUE)$", column)) or column in (
        "SPEC_NM", "GEO_ID", "PROD_ID", "PACK_ID")


def quote_ident(name):
    return '"' + name.replace('"', '""') + '"'


def sql_literal(value):
    if value is None:
        return "NULL"
    if isinstance(value, (int, float)):
        if isinstance(value, float) and math.isinf(value):
            return "9e999" if value > 0 else "-9e999"
        return repr(value)
    if isinstance(value, bytes):
        return "X'" + value.hex() + "'"
    return "'" + str(value).replace("'", "''") + "'"


def file_sha(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()[:16]


# ---------------------------------------------------------------- files under --out

# --out is kept from sweep to sweep (its base libraries are reused) and may
# lie in a shared /tmp, so what stands under a name the sweep writes there
# may be anything: a link to a planner's file, a hard link, a FIFO whose
# open waits for ever. The sweep never opens such a name. Each file and
# case folder is made new beside it (mkstemp, mkdtemp: O_EXCL, in --out's
# own folder) and renamed over it, which replaces whatever stood there as a
# name; runs.jsonl, written as the sweep goes, is made new (O_EXCL,
# O_NOFOLLOW) once whatever stood at its name is removed. --out and its
# folders base/, cases/ and replay/ must be folders of the user's own:
# anything else there (a link, a file, another user's folder) stops the
# sweep before it runs anything.
# The sweep removes only what it made. A folder at one of its files' names
# is no file it wrote: it stops the sweep (status 2), left as it was. An
# earlier case folder is replaced only when it holds nothing but what the
# sweep writes in one (CASE_FILES, CASE_FOLDERS), each of the kind the
# sweep makes at its name; a planner's notes kept beside a case, or a file
# of theirs at first-run, would be lost with it, so a folder holding
# anything else is left whole and this run's files of the case are not
# kept.

# The mask of the modes of what the sweep makes, read once (os.umask only
# reads it by setting it, which no thread may see half done).
_UMASK = os.umask(0o022)
os.umask(_UMASK)
# What has been made beside a name and not yet renamed over it, each with
# the device, inode and kind it was made with: a stop removes it, and only
# while it is still that (never what stands at the name since).
_scratch = {}


def out_folder(path):
    """path, a folder of --out, made when missing; one that is no folder of
    the user's own stops the sweep with status 2."""
    try:
        path.mkdir(parents=True)
    except FileExistsError:
        pass
    st = os.lstat(path)
    if not stat.S_ISDIR(st.st_mode) or st.st_uid != os.geteuid():
        sys.stderr.write(f"sweep-bad-input.py: {path} is not a folder of your own (a link, a file or another "
                         f"user's folder); name another --out\n")
        sys.exit(2)
    return path


def _made_beside(path):
    """Notes path, just made, as the sweep's; called in a step a stop does
    not cut in two (_whole), with its making."""
    st = os.lstat(path)
    _scratch[path] = (st.st_dev, st.st_ino, stat.S_IFMT(st.st_mode))


def _remove_made(path, made):
    """Removes path, as _scratch notes it (made), when it is still what the
    sweep made there."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return
    if (st.st_dev, st.st_ino, stat.S_IFMT(st.st_mode)) == made:
        _remove(path)


def _remove(path):
    """Removes path, which the sweep made, as a name: a folder (not a link
    to one) with all in it."""
    try:
        if stat.S_ISDIR(os.lstat(path).st_mode):
            shutil.rmtree(path)
        else:
            os.unlink(path)
    except FileNotFoundError:
        pass


def no_folder_at(name, made=None):
    """Stops the sweep (status 2) when a folder stands at name, where the
    sweep writes a file: it is not the sweep's to remove. made, a file the
    sweep made to put there, is removed first."""
    if os.path.lexists(name) and stat.S_ISDIR(os.lstat(name).st_mode):
        if made is not None:
            _remove(made)
            _scratch.pop(made, None)
        sys.stderr.write(f"sweep-bad-input.py: {name} is a folder, where the sweep writes a file; it is left as "
                         f"it was: remove it or name another --out\n")
        sys.exit(2)


def dir_beside(name):
    """A new folder beside name, to be renamed over it (put_case_in_place)."""
    with _whole():
        path = Path(tempfile.mkdtemp(prefix=f".{name.name}.", dir=name.parent))
        _made_beside(path)
    os.chmod(path, 0o777 & ~_UMASK)
    return path


def file_beside(name):
    """A new file beside name, to be renamed over it (put_in_place), and
    its descriptor."""
    with _whole():
        fd, path = tempfile.mkstemp(prefix=f".{name.name}.", dir=name.parent)
        path = Path(path)
        _made_beside(path)
    return fd, path


def put_in_place(new, name):
    """Renames the file new, made beside name, over name: what stood there
    (a link, a file, a FIFO) is replaced as a name. A folder there stops
    the sweep (no_folder_at)."""
    with _whole():
        no_folder_at(name, new)
        os.rename(new, name)
        _scratch.pop(new, None)


# What the sweep writes in a case folder: the case's library (and the
# journal the database engine leaves beside it when a run dies while it
# writes), the run's log and outputs, the core a crashed run may dump in
# its working folder, the case and its result; first-run/ and second/ hold
# the run before the case's mutations and the --twice run.
CASE_FILES = {"lib.db", "lib.db-journal", "lib.db-wal", "lib.db-shm", "log.txt", "stdout.txt", "stderr.txt",
              "case.json", "case.sql", "result.json"}
CASE_FOLDERS = {"first-run": {"log.txt", "stdout.txt", "stderr.txt"},
                "second": {"lib.db", "lib.db-journal", "lib.db-wal", "lib.db-shm", "log.txt", "stdout.txt",
                           "stderr.txt"}}
CORE_FILE = re.compile(r"core(\.[0-9]+)?")


def _is_dir(path):
    return stat.S_ISDIR(os.lstat(path).st_mode)


def _sweeps_kind(st, folder):
    """Whether what has the status st (lstat's) may stand at a name where
    the sweep makes a folder (folder) or a file: one of that kind, or a
    link (symbolic, or a file with another name) or a FIFO, which the sweep
    removes as a name, leaving what it leads to and any other name of it as
    they were. A file of one name where it makes a folder, a folder where
    it makes a file, a socket or a device is not the sweep's."""
    mode = st.st_mode
    if stat.S_ISLNK(mode) or stat.S_ISFIFO(mode):
        return True
    if folder:
        return stat.S_ISDIR(mode) or (stat.S_ISREG(mode) and st.st_nlink > 1)
    return stat.S_ISREG(mode)


def _sweeps_entry(name, st, files, folders=()):
    """Whether the entry name, with the status st, is the sweep's in a
    folder where it writes the files `files` (and core files) and the
    folders `folders`, each of its kind."""
    if name in folders:
        return _sweeps_kind(st, folder=True)
    return bool(name in files or CORE_FILE.fullmatch(name)) and _sweeps_kind(st, folder=False)


def foreign_names(folder):
    """The names in an earlier case folder that the sweep does not write
    there, or not of that kind, as "notes.txt", "first-run/notes.txt",
    "drafts/", "log.txt/", "first-run" (a file there). Nothing is followed:
    a link under one of the sweep's names is replaced as a name."""
    foreign = []
    for entry in sorted(os.listdir(folder)):
        path = folder / entry
        try:
            st = os.lstat(path)
            mode = st.st_mode
        except FileNotFoundError:
            continue
        if entry in CASE_FOLDERS and stat.S_ISDIR(mode):
            for inner in sorted(os.listdir(path)):
                try:
                    inner_st = os.lstat(path / inner)
                except FileNotFoundError:
                    continue
                if not _sweeps_entry(inner, inner_st, CASE_FOLDERS[entry]):
                    foreign.append(f"{entry}/{inner}" + ("/" if stat.S_ISDIR(inner_st.st_mode) else ""))
        elif not _sweeps_entry(entry, st, CASE_FILES, CASE_FOLDERS):
            foreign.append(entry + ("/" if stat.S_ISDIR(mode) else ""))
    return foreign


def _clear_case_folder(folder):
    """Removes from an earlier case folder, which foreign_names found to
    hold only the sweep's names, those names, each as a name and each only
    while it is of the sweep's kind: unlink and rmdir, never a whole tree,
    so that whatever came there since is kept (and makes a later step
    fail)."""
    for entry in os.listdir(folder):
        path = folder / entry
        st = os.lstat(path)
        mode = st.st_mode
        if entry in CASE_FOLDERS and stat.S_ISDIR(mode):
            for inner in os.listdir(path):
                if _sweeps_entry(inner, os.lstat(path / inner), CASE_FOLDERS[entry]):
                    os.unlink(path / inner)
            os.rmdir(path)
        elif _sweeps_entry(entry, st, CASE_FILES, CASE_FOLDERS):
            os.unlink(path)


KIND_WORDS = {stat.S_IFREG: "a file", stat.S_IFSOCK: "a socket", stat.S_IFCHR: "a device", stat.S_IFBLK: "a device"}


def put_case_in_place(new, name):
    """Renames the case folder new, made beside name, over name. A link (a
    file of several names too) or a FIFO there is replaced as a name; an
    earlier case folder only when it
    holds nothing but what the sweep writes in one; anything else there is
    left. Returns None, or, when name is left as it was and new is not put
    there, the words that say why. A stop waits for it to end (a worker
    thread that comes to it once a stop has begun waits for the stop)."""
    with _whole():
        foreign = []
        try:
            if os.path.lexists(name):
                st = os.lstat(name)
                mode = st.st_mode
                if not _sweeps_kind(st, folder=True):
                    return (f"{name} is {KIND_WORDS.get(stat.S_IFMT(mode), 'no folder')}, which the sweep did not "
                            f"make there: left as it was, and this run's files of the case are not kept")
                if not stat.S_ISDIR(mode):
                    os.unlink(name)
                else:
                    foreign = foreign_names(name)
                    if not foreign:
                        _clear_case_folder(name)
            if not foreign:
                os.rename(new, name)
                _scratch.pop(new, None)
                return None
        except OSError as e:
            # Something came there while the earlier folder was cleared.
            try:
                foreign = foreign_names(name) if _is_dir(name) else []
            except OSError:
                foreign = []
            if not foreign:
                return f"{name} could not be replaced ({e.strerror}); this run's files of the case are not kept"
        shown = ", ".join(foreign[:3]) + (f" and {len(foreign) - 3} more" if len(foreign) > 3 else "")
        return (f"{name} holds {shown}, which the sweep did not write there: left as it was, and this run's "
                f"files of the case are not kept")


def write_new(name, text):
    """name replaced as a name by a new file holding text."""
    fd, tmp = file_beside(name)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    os.chmod(tmp, 0o666 & ~_UMASK)
    put_in_place(tmp, name)


def open_new(name):
    """A new file at name, open for writing: whatever stood there (a folder
    stops the sweep) is removed as a name, and the open makes the file."""
    no_folder_at(name)
    try:
        os.unlink(name)
    except FileNotFoundError:
        pass
    return os.fdopen(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o666), "w")


# ---------------------------------------------------------------- libraries

def build_base(base, directory):
    """The base library file for `base` in `directory`, made once for each
    content of its SQL files."""
    files = ["db/schema.sql"] + BASES[base]
    digest = hashlib.sha256("".join(file_sha(ROOT / f) for f in files).encode()).hexdigest()[:12]
    path = directory / f"{base}-{digest}.db"
    # One made before is a file of one link; anything else there is
    # replaced as a name by one made beside (its journal too).
    st = os.lstat(path) if os.path.lexists(path) else None
    if st is not None and stat.S_ISREG(st.st_mode) and st.st_nlink == 1:
        return path
    fd, tmp = file_beside(path)
    os.close(fd)
    con = sqlite3.connect(tmp)
    for rel in files:
        con.executescript((ROOT / rel).read_text())
    con.commit()
    con.close()
    os.chmod(tmp, 0o666 & ~_UMASK)
    put_in_place(tmp, path)
    return path


def apply_sql(path, statements):
    con = sqlite3.connect(path)
    for stmt in statements:
        con.executescript(stmt)
    con.commit()
    con.close()


def make_library(case, base_path, path):
    """The case's library; a two-run case stops where its first run comes."""
    shutil.copyfile(base_path, path)
    apply_sql(path, case["sql"][:first_run_at(case)])


def first_run_at(case):
    return case.get("first_run_after", len(case["sql"]))


# ---------------------------------------------------------------- case generation

class Mutator:
    """Draws mutations against a live copy of the library, so a later
    mutation sees the rows an earlier one added or removed."""

    def __init__(self, rng, con, rtype):
        self.rng = rng
        self.rtype = rtype
        self.con = con
        self.tables = [r[0] for r in con.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'RES_%' ORDER BY rowid")]
        self.columns = {t: [(r[1], r[2]) for r in con.execute(f"PRAGMA table_info({quote_ident(t)})")]
                        for t in self.tables}
        self.touched = []
        self.negative_input = False

    def rows(self, table):
        return [r[0] for r in self.con.execute(f"SELECT rowid FROM {quote_ident(table)} ORDER BY rowid")]

    def existing_values(self, column):
        """Distinct values of every input column of this name: keys of
        other rows, the plausible confusions."""
        values = set()
        for t, cols in self.columns.items():
            if any(c == column for c, _ in cols):
                for (v,) in self.con.execute(f"SELECT DISTINCT {quote_ident(column)} FROM {quote_ident(t)}"):
                    if v is not None:
                        values.add((type(v).__name__, v))
        return [v for _, v in sorted(values, key=lambda p: (p[0], str(p[1])))]

    def bad_value(self, table, column, decl):
        rng = self.rng
        if table == "GLOBAL_SETTING" and column == "SPEC_VALUE":
            value = weighted(rng, SETTING_VALUES)
        elif decl.upper() == "TEXT":
            value = weighted(rng, TEXT_VALUES)
            if rng.random() < 0.25:
                others = self.existing_values(column)
                if others:
                    value = sql_literal(rng.choice(others))
            elif rng.random() < 0.1:
                # An existing id made longer than an id keeps.
                others = self.existing_values(column)
                if others:
                    value = sql_literal(str(rng.choice(others)) + "_" * 32 + rng.choice("AB"))
        else:
            value = weighted(rng, NUMERIC_VALUES)
            if rng.random() < 0.15:
                others = self.existing_values(column)
                if others:
                    value = sql_literal(rng.choice(others))
        if value.startswith("-") or value.startswith("'-"):
            self.negative_input = True
        return value

    def plausible_value(self, column, decl):
        others = self.existing_values(column)
        if others and (is_key(column) or self.rng.random() < 0.8):
            value = sql_literal(self.rng.choice(others))
        elif decl.upper() == "TEXT":
            value = "'NO_SUCH_ID'"
        else:
            value = self.rng.choice(SMALL_NUMBERS)
        if value.startswith("-"):
            self.negative_input = True
        return value

    def where(self, table):
        """A row scope: one row, all rows, or the rows of one key value."""
        rng = self.rng
        rows = self.rows(table)
        pick = rng.random()
        if pick < 0.5 and rows:
            return f" WHERE rowid = {rng.choice(rows)}"
        if pick < 0.75:
            return ""
        column, _ = self.columns[table][0]
        values = [v for (v,) in self.con.execute(
            f"SELECT DISTINCT {quote_ident(column)} FROM {quote_ident(table)} ORDER BY 1")]
        if not values:
            return ""
        value = rng.choice(values)
        if value is None:
            return f" WHERE {quote_ident(column)} IS NULL"
        return f" WHERE {quote_ident(column)} = {sql_literal(value)}"

    def non_empty_tables(self):
        return [t for t in self.tables if self.rows(t)]

    def pick_table(self, tables):
        return self.rng.choices(tables, [table_weight(t, self.rtype) for t in tables])[0]

    def update(self):
        table = self.pick_table(self.non_empty_tables())
        columns = self.columns[table]
        # Quantities, costs, limits and flags reach the arithmetic; a wrong
        # key mostly meets the reader's "unknown" message. Both are drawn,
        # the values three times as often.
        column, decl = self.rng.choices(columns, [1 if is_key(c) else 3 for c, _ in columns])[0]
        value = self.bad_value(table, column, decl)
        self.touched.append((table, column))
        return f"UPDATE {quote_ident(table)} SET {quote_ident(column)} = {value}{self.where(table)};"

    def duplicate(self):
        table = self.pick_table(self.non_empty_tables())
        self.touched.append((table, None))
        rows = self.rows(table)
        if self.rng.random() < 0.6:
            scope = f" WHERE rowid = {self.rng.choice(rows)}"
        else:
            scope = self.where(table)
        return f"INSERT INTO {quote_ident(table)} SELECT * FROM {quote_ident(table)}{scope};"

    def delete(self):
        table = self.pick_table(self.non_empty_tables())
        self.touched.append((table, None))
        return f"DELETE FROM {quote_ident(table)}{self.where(table)};"

    def insert(self):
        table = self.pick_table(self.tables)
        self.touched.append((table, None))
        # Keys that exist, so that the row reaches the model; then at most
        # one bad value, in a key now and then.
        columns = self.columns[table]
        bad = self.rng.randrange(len(columns)) if self.rng.random() < 0.6 else -1
        if bad >= 0 and is_key(columns[bad][0]) and self.rng.random() < 0.7:
            bad = -1
        values = []
        for i, (column, decl) in enumerate(columns):
            if i == bad:
                values.append(self.bad_value(table, column, decl))
            else:
                values.append(self.plausible_value(column, decl))
        names = ", ".join(quote_ident(c) for c, _ in self.columns[table])
        return f"INSERT INTO {quote_ident(table)} ({names}) VALUES ({', '.join(values)});"

    def scale(self):
        """A column multiplied: needs, costs or counts in other units."""
        table = self.pick_table(self.non_empty_tables())
        columns = [(c, d) for c, d in self.columns[table] if d.upper() != "TEXT" and not is_key(c)]
        if not columns:
            return self.update()
        column, _ = self.rng.choice(columns)
        factor = self.rng.choice(["100000", "1000", "1e10", "0.001", "-1", "0", "1.0000000000000002",
                                  "0.9999999999999999"])
        if factor == "-1":
            self.negative_input = True
        self.touched.append((table, column))
        return (f"UPDATE {quote_ident(table)} SET {quote_ident(column)} = {quote_ident(column)} * {factor}"
                f"{self.where(table)};")

    def setting(self):
        name = self.rng.choice(SETTING_NAMES)
        value = weighted(self.rng, SETTING_VALUES)
        if value.startswith("'-"):
            self.negative_input = True
        self.touched.append(("GLOBAL_SETTING", "SPEC_VALUE"))
        if self.con.execute("SELECT 1 FROM GLOBAL_SETTING WHERE SPEC_NM = ?", (name,)).fetchone():
            return f"UPDATE GLOBAL_SETTING SET SPEC_VALUE = {value} WHERE SPEC_NM = '{name}';"
        return f"INSERT INTO GLOBAL_SETTING (SPEC_NM, SPEC_VALUE) VALUES ('{name}', {value});"

    def mutation(self):
        kind = weighted(self.rng, [("update", 48), ("scale", 8), ("duplicate", 10), ("delete", 12),
                                   ("insert", 14), ("setting", 6)])
        stmt = getattr(self, kind)()
        self.con.executescript(stmt)
        return stmt


def statement_options(rng, milp):
    options = {}
    if rng.random() < 0.5:
        names = sorted(OPTION_VALUES)
        for name in rng.sample(names, rng.choice([1, 1, 2, 3])):
            if name == "MEMTRACE" and rng.random() < 0.8:
                continue  # every allocation in the log: keep it rare
            options[name] = rng.choice(OPTION_VALUES[name])
    if milp:
        options["MAXTIME"] = rng.choice(MILP_MAXTIME)
    return options


def make_case(seed, index, types, codes, scenarios, base_dir, mutate=True):
    rng = random.Random(f"zandrel-sweep:{seed}:{index}")
    rtype = rng.choice(types)
    code = rng.choice(codes)
    scenario = rng.choice(scenarios)
    base = TYPE_BASE[rtype]
    base_path = build_base(base, base_dir)
    con = sqlite3.connect(":memory:")
    disk = sqlite3.connect(base_path)
    disk.backup(con)
    disk.close()

    sql = [f"UPDATE REQUEST SET REQUEST_TYPE = '{rtype}', OPT_ALGORITHM_CD = {code}, SCENARIO_CD = {scenario};"]
    if scenario in SCENARIO_LIMITS and rng.random() < 0.8:
        sql.append(SCENARIO_LIMITS[scenario])
    elif scenario == 0 and rng.random() < 0.1:
        sql.append(SCENARIO_LIMITS[1])  # DC limits with both bounds: message 447, kept as given
    for stmt in sql:
        con.executescript(stmt)
    mutator = Mutator(rng, con, rtype)
    count = rng.choices([0, 1, 2, 3], [10, 48, 26, 16])[0] if mutate else 0
    # Some cheap cases run twice in one library, the mutations coming
    # between: a second run that stops must not leave its result tables
    # half written over the first run's.
    setup = len(sql)
    rerun = mutate and count > 0 and code in (0, 3) and rng.random() < 0.15
    for _ in range(count):
        sql.append(mutator.mutation())
    milp = code in (1, 2, 3, 4)
    options = statement_options(rng, milp)
    if not mutate:
        options = {k: v for k, v in options.items() if k == "MAXTIME"}
    statement = "PROC ZANDREL LIB=sweep" + "".join(f" {k}={v}" for k, v in options.items()) + ";"
    con.close()
    return {
        "id": f"s{seed}-{index:05d}",
        "seed": seed,
        "index": index,
        "type": rtype,
        "code": code,
        "scenario": scenario,
        "base": base,
        "base_files": ["db/schema.sql"] + BASES[base],
        "base_sha": {f: file_sha(ROOT / f) for f in ["db/schema.sql"] + BASES[base]},
        "sql": sql,
        "mutation_count": count,
        "touched": sorted({t for t, _ in mutator.touched}),
        "touched_columns": sorted({f"{t}.{c}" for t, c in mutator.touched if c}),
        "negative_input": mutator.negative_input,
        "statement": statement,
        **({"first_run_after": setup} if rerun else {}),
    }


# ---------------------------------------------------------------- running

SANITIZER_ENV = {
    # As tools/test-sanitize.sh, and a failed allocation returns NULL so that
    # the host's out-of-memory path (1016) is what a huge allocation meets;
    # the RSS limits keep one run from taking the shared machine's memory.
    "ASAN_OPTIONS": ("detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:"
                     "detect_stack_use_after_return=0:allocator_may_return_null=1:"
                     "max_allocation_size_mb=2048:hard_rss_limit_mb=3072"),
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
    # The solver libraries' own leaks that the host cannot free, as the suite.
    "LSAN_OPTIONS": ("suppressions=" + str(Path(__file__).resolve().parent / "lsan-suppressions.txt") +
                     ":print_suppressions=0"),
}
OUTPUT_LIMIT = 512 << 20    # bytes a run may write to its log and outputs

# The programs running now, by pid, each the leader of a session (and so of
# a process group) of its own: a stop by INT, TERM or HUP ends them and what
# they started before the sweep ends. Left alone they would run on,
# reparented, a run under the sanitizers for up to its timeout.
# A leader is reaped only under _children_lock, and never once a stop has
# begun: a reaped leader's pid, its group's id, may be handed to any other
# program (pids wrap around at pid_max), which a signal to the group would
# then reach. Unreaped, it keeps the number until the sweep ends.
_children = set()
_children_lock = threading.RLock()
_stopping = False
# The threads at work on a case (run_case), each of which may be writing
# in a folder of the sweep's: a stop removes those folders only once every
# one of these threads has ended its case or waits for the stop (_park),
# for a folder made, or a file written into one, while the stop removed
# them would be left behind.
_working = set()
_parked = threading.Condition(_children_lock)
# The signal's handler runs in the main thread, between any two of its
# steps: in one that a stop must not cut in two (a folder made and not yet
# noted, a program started and not yet noted, a case folder half replaced)
# the signal is held (_held_signal) and handled when the step ends.
_held = 0
_held_signal = None


@contextlib.contextmanager
def _whole():
    """A step that a stop finds done or not begun: it holds _children_lock,
    which a stop takes to begin, and in the main thread it holds the stop's
    signal. A worker thread that comes to one once a stop has begun waits
    for the stop instead (_park)."""
    global _held
    main = threading.current_thread() is threading.main_thread()
    _children_lock.acquire()
    if _stopping:
        _children_lock.release()
        _park()
    if main:
        _held += 1
    try:
        yield
    finally:
        if main:
            _held -= 1
        _children_lock.release()
        if main and not _held and _held_signal is not None:
            stop_children(_held_signal, None)


def _park():
    """Waits, once a stop has begun, in a worker thread that would go on
    changing --out or reaping a program, for the stop to end the sweep."""
    with _children_lock:
        _working.discard(threading.get_ident())
        _parked.notify_all()
    threading.Event().wait()


def start_child(cmd, **kwargs):
    """Popen in a session of its own, known to the stop; none once stopping
    (the worker thread waits for the stop instead)."""
    with _whole():
        proc = subprocess.Popen(cmd, start_new_session=True, **kwargs)
        _children.add(proc.pid)
    return proc


def child_ended(proc, block):
    """Whether proc has ended, waiting for it when block; it is not reaped."""
    flags = os.WEXITED | os.WNOWAIT | (0 if block else os.WNOHANG)
    return os.waitid(os.P_PID, proc.pid, flags) is not None


def reap_child(proc):
    """The wait status and resource usage of proc, which has ended; it is
    reaped and forgotten. Once a stop has begun, waits for the stop to end
    the sweep instead: the leader stays unreaped until then."""
    with _whole():
        _children.discard(proc.pid)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
    return status, usage


def _running_groups():
    """The process groups in which a process runs (one that has ended and
    waits to be reaped runs nothing)."""
    groups = set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                fields = f.read()
        except OSError:
            continue
        # The name in parentheses may hold spaces; the state, parent and
        # group follow its last parenthesis.
        state, _, group = fields[fields.rindex(b")") + 2:].split(b" ", 3)[:3]
        if state != b"Z":
            groups.add(int(group))
    return groups


def _wait_groups(groups, seconds):
    """The groups in which a process still runs after `seconds`, or none as
    soon as none runs."""
    deadline = time.monotonic() + seconds
    while True:
        running_now = _running_groups()
        running = [pid for pid in groups if pid in running_now]
        if not running or time.monotonic() >= deadline:
            return running
        time.sleep(0.05)


def stop_children(signum, frame):
    """INT, TERM or HUP: TERM to every running program's group, KILL to
    those of them still running after five seconds; once no thread is at
    work on a case any more, what the sweep made beside a name is removed;
    then the exit with 128 + the signal. Held until the main thread's step
    ends when it comes in one (_whole)."""
    global _stopping, _held_signal
    if _held:
        _held_signal = signum
        return
    with _children_lock:
        _stopping = True
        groups = list(_children)
    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in groups:
            try:
                os.killpg(pid, sig)
            except (ProcessLookupError, PermissionError):
                pass
        groups = _wait_groups(groups, 5.0)
        if not groups:
            break
    # This thread is at no step of a case: its handler cut in between two.
    me = threading.get_ident()
    with _children_lock:
        _parked.wait_for(lambda: not _working - {me})
        scratch = list(_scratch.items())
    for path, made in scratch:
        try:
            _remove_made(path, made)
        except OSError:
            pass
    sys.stderr.write(f"sweep-bad-input.py: stopped by signal {signum}; the runs it started are ended\n")
    sys.stderr.flush()
    os._exit(128 + signum)
KEEP_LOG = 4 << 20          # bytes of a log kept with a finding


def run_statement(build, lib, log, stdout_path, stderr_path, statement, timeout):
    runner = build / "zandrel-run"
    module = build / "libzandrel.so"
    env = dict(os.environ)
    env.update(SANITIZER_ENV)
    cmd = [str(runner), "--module", str(module), "--lib", f"sweep={lib}", "--log", str(log), statement]
    start = time.monotonic()
    with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
        proc = start_child(cmd, stdout=out, stderr=err, stdin=subprocess.DEVNULL, env=env, cwd=str(lib.parent))
        try:
            os.setpriority(os.PRIO_PROCESS, proc.pid, 10)
            resource.prlimit(proc.pid, resource.RLIMIT_FSIZE, (OUTPUT_LIMIT, OUTPUT_LIMIT))
        except (OSError, ProcessLookupError):
            pass
        timed_out = False
        while not child_ended(proc, block=False):
            if _stopping:
                # The stop ends the run; a run it cannot end holds no stop.
                _park()
            if time.monotonic() - start > timeout:
                timed_out = True
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                child_ended(proc, block=True)
                break
            time.sleep(0.05)
        _, usage = reap_child(proc)
    return {
        "exit": proc.returncode,
        "timed_out": timed_out,
        "wall": round(time.monotonic() - start, 2),
        "cpu": round(usage.ru_utime + usage.ru_stime, 2),
        "maxrss_mb": usage.ru_maxrss // 1024,
    }


# A run gave a result only when it ended as a run ends: it wrote a line
# that is exactly "return code N" on standard error, N as the runner writes
# a number (no sign, no leading zero, no blank around it; the last such
# line counts), and exited with the runner's status for N: 0 for 0, 1 for
# 1-999, 2 for 1000 and above (tools/lib/run-result.sh judges so too). Any
# other run (a wrapper's "exit 1" after "return code 0", a crash after the
# line) may have left the library's tables as they were, empty or an
# earlier run's: read as a plan, they would pass or fail checks that say
# nothing of this run.
RETURN_CODE_LINE = re.compile(rb"return code (0|[1-9][0-9]{0,9})\n?")


def run_return_code(path):
    """N of the last line of the file that is exactly "return code N", or
    None. Read line by line in bounded pieces: the file may be huge, and a
    line that matches is short."""
    rc = None
    try:
        with open(path, "rb") as f:
            at_line_start = True
            for piece in iter(lambda: f.readline(1 << 16), b""):
                if at_line_start:
                    m = RETURN_CODE_LINE.fullmatch(piece)
                    if m:
                        rc = int(m.group(1))
                at_line_start = piece.endswith(b"\n")
    except OSError:
        pass
    return rc


def status_for(rc):
    """The runner's exit status for return code rc."""
    return 0 if rc == 0 else 1 if rc < 1000 else 2


def gave_result(run, rc):
    return rc is not None and not run["timed_out"] and run["exit"] == status_for(rc)


def run_end(run, rc):
    """How a run that gave no result ended, in run-result.sh's words:
    "exit status 0, no return code", "exit status 1 with return code 0",
    "exit status 139 (SIGSEGV) after its return code"."""
    status = run["exit"]
    if status < 0:
        number = -status
        name = signal.Signals(number).name if number in signal.Signals._value2member_map_ else f"SIG{number}"
        how = f"exit status {128 + number} ({name})"
    else:
        how = f"exit status {status}"
    if rc is None:
        return how + ", no return code"
    if status < 0:
        return how + " after its return code"
    return how + f" with return code {rc}"


def end_class(run, rc):
    """The finding class of a run that gave no result."""
    return ("timeout" if run["timed_out"] else "signal" if run["exit"] < 0 else "no-rc" if rc is None
            else "exit-status")


def read_tail(path, limit=1 << 20):
    try:
        with open(path, "rb") as f:
            f.seek(0, os.SEEK_END)
            size = f.tell()
            f.seek(max(0, size - limit))
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def file_blocks(path, chunk=8 << 20):
    """A (possibly huge) file read in blocks of about chunk bytes, each block
    starting at the line the one before it ended in, so that nothing within
    a line is split across two blocks (a line of over 1 MiB may be)."""
    with open(path, "rb") as f:
        tail = b""
        while True:
            block = f.read(chunk)
            if not block:
                return
            data = tail + block
            yield data
            cut = data.rfind(b"\n")
            tail = data[cut + 1:] if cut >= 0 else data[-(1 << 20):]


def scan_for(path, needles):
    """Whether the file holds any of the byte strings (each within a line)."""
    try:
        return any(any(n in data for n in needles) for data in file_blocks(path))
    except OSError:
        return False


def relative_source(path):
    """A source path as the repository names it (the build compiles with
    paths relative to the build directory)."""
    path = path.strip()
    root = str(ROOT) + "/"
    if path.startswith(root):
        return path[len(root):]
    while path.startswith("../"):
        path = path[3:]
    return path


def our_source(path):
    return path.startswith(str(ROOT)) or path.startswith("../") or path.startswith(("src/", "host/"))


def sanitizer_signature(text):
    """One line naming the report: kind and the first frame in our code."""
    m = re.search(r"(\S+?):(\d+):\d+: runtime error: ([^:\n]*)", text)
    if m:
        kind = re.sub(r"[-+]?\d[\d.e+-]*", "N", m.group(3)).strip()
        return f"UBSan {kind} at {relative_source(m.group(1))}:{m.group(2)}"
    m = re.search(r"ERROR: (AddressSanitizer|LeakSanitizer): ([\w-]+)", text)
    if m:
        tool, kind = m.group(1), m.group(2)
        if "hard rss limit exhausted" in text:
            kind = "hard rss limit exhausted"
        elif "allocation-size-too-big" in text or "exceeds maximum supported size" in text:
            kind = "allocation-size-too-big"
        frame = None
        for fm in re.finditer(r"#\d+ 0x[0-9a-f]+ in (\S+) (\S+?):(\d+)", text[m.start():]):
            path = fm.group(2)
            if our_source(path):
                frame = f"{relative_source(path)}:{fm.group(3)} ({fm.group(1)})"
                break
        return f"{tool} {kind}" + (f" at {frame}" if frame else "")
    if "Sanitizer" in text:
        line = next((l for l in text.splitlines() if "Sanitizer" in l), "")
        return line.strip()[:160]
    return None


def abort_reason(text):
    m = re.search(r"Assertion [`'](.+?)' failed", text)
    if m:
        return f"assertion `{m.group(1)}' failed"
    m = re.search(r"terminate called after throwing an instance of '([^']+)'", text)
    if m:
        return f"uncaught {m.group(1)}"
    return None


def fetch_table(con, table):
    try:
        cur = con.execute(f"SELECT * FROM {quote_ident(table)} ORDER BY rowid")
    except sqlite3.Error:
        return [], []
    names = [d[0] for d in cur.description]
    try:
        rows = cur.fetchall()
    except sqlite3.OperationalError:
        # Text that is not UTF-8 (its own finding): read it with U+FFFD.
        con.text_factory = lambda b: b.decode("utf-8", "replace")
        rows = con.execute(f"SELECT * FROM {quote_ident(table)} ORDER BY rowid").fetchall()
        con.text_factory = str
    return names, [dict(zip(names, row)) for row in rows]


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def finite_number(v):
    return is_number(v) and math.isfinite(v)


def close(a, b, rel=1e-7, absolute=1e-4):
    return abs(a - b) <= max(absolute, rel * max(abs(a), abs(b)))


class Findings:
    def __init__(self):
        self.items = []   # (class, signature, detail)

    def add(self, cls, signature, detail=""):
        if not any(c == cls and s == signature for c, s, _ in self.items):
            self.items.append((cls, signature, detail))


def check_results(db, case, rc, findings, messages_before=0):
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    try:
        tables = [r[0] for r in con.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES_%' ORDER BY name")]
        data = {t: fetch_table(con, t)[1] for t in tables}

        # Non-finite numbers anywhere, NULLs where a number belongs.
        for table, rows in data.items():
            for row in rows:
                for column, value in row.items():
                    if isinstance(value, float) and not math.isfinite(value):
                        findings.add("nonfinite", f"{table}.{column}", f"{value} in {row}")
            for column in NEVER_NULL.get(table, []):
                bad = [r for r in rows if r.get(column) is None]
                if bad:
                    findings.add("null", f"{table}.{column}", f"{len(bad)} rows, e.g. {bad[0]}")

        # Every text a run writes is UTF-8 that a reader can decode.
        if "RES_MESSAGE" in tables:
            con.text_factory = bytes
            for row in con.execute("SELECT * FROM RES_MESSAGE"):
                for value in row:
                    if isinstance(value, bytes):
                        try:
                            value.decode("utf-8")
                        except UnicodeDecodeError:
                            findings.add("utf8", "RES_MESSAGE holds text that is not UTF-8", repr(value[:200]))
            con.text_factory = str

        if rc == 1012 and len(data.get("RES_MESSAGE", [])) <= messages_before:
            findings.add("no-message", "rc 1012 without a RES_MESSAGE row")

        if rc is None or rc >= 1000:
            return data
        suffix = " [negative input]" if case.get("negative_input") else ""
        for table, columns in NON_NEGATIVE.items():
            for column in columns:
                # A share of -1 is the documented mark of a missing share (message 519).
                bad = [r for r in data.get(table, []) if is_number(r.get(column)) and r[column] < 0
                       and not (column == "CONTRIB_PCT" and r[column] == -1)]
                if bad:
                    findings.add("negative", f"{table}.{column}{suffix}", f"{len(bad)} rows, e.g. {bad[0]}")
        for table, columns in COUNT_COLUMNS.items():
            for column in columns:
                bad = [r for r in data.get(table, []) if finite_number(r.get(column)) and r[column] != int(r[column])]
                if bad:
                    findings.add("count", f"{table}.{column} not whole", f"{len(bad)} rows, e.g. {bad[0]}")
        for r in data.get("RES_PACK_HIER", []):
            if finite_number(r.get("NUM_OF_INNERS")) and r["NUM_OF_INNERS"] <= 0:
                findings.add("count", "RES_PACK_HIER.NUM_OF_INNERS not positive", str(r))
        for r in data.get("RES_PACK_GEO_CONSTR", []):
            for column in ("NUM_PACK_MIN", "NUM_PACK_MAX"):
                if finite_number(r.get(column)) and r[column] < -1:
                    findings.add("count", f"RES_PACK_GEO_CONSTR.{column} below -1", str(r))

        # A library share above 1 is taken as stored (message 501 when the
        # requested sizes are scaled); published without a word it is suspect.
        for r in data.get("RES_PROFILE_CLUSTER_CONTRIB", []):
            if rc == 0 and finite_number(r.get("CONTRIB_PCT")) and r["CONTRIB_PCT"] > 1:
                findings.add("range", "RES_PROFILE_CLUSTER_CONTRIB.CONTRIB_PCT above 1 with rc 0", str(r))

        if stale_tables_possible(case):
            return data
        check_orders(con, data, case, findings)
        check_units(con, data, case, findings)
        if rc == 0:
            check_sku_minimums(con, data, case, findings)
        check_objective(data, findings)
        return data
    finally:
        con.close()


def pack_inners(con, data):
    """Inners per outer of each pack id, where one clean value is known."""
    values = {}
    for r in data.get("RES_PACK_HIER", []):
        values.setdefault(r["PACK_ID"], set()).add(r["NUM_OF_INNERS"])
    try:
        for pack, n in con.execute("SELECT PACK_ID, NUM_OF_INNERS FROM REQ_PACK_HIER"):
            if pack not in {r["PACK_ID"] for r in data.get("RES_PACK_HIER", [])}:
                values.setdefault(pack, set()).add(n)
    except sqlite3.Error:
        pass
    inners = {}
    for pack, vs in values.items():
        if len(vs) == 1:
            (v,) = vs
            if finite_number(v) and v >= 1 and v == int(v) and v < 2 ** 31:
                inners[pack] = int(v)
    return inners


def dc_ids(con, data):
    dcs = set()
    try:
        dcs |= {g for (g,) in con.execute("SELECT GEO_ID FROM T_GEOGRAPHY_DM WHERE FACILITY_TYPE = 2")}
    except sqlite3.Error:
        pass
    dcs |= {r["GEO_ID"] for r in data.get("RES_PACK_GEO_CONSTR", [])}
    return dcs


def stale_tables_possible(case):
    """A second run with result tables switched off leaves the first run's
    rows in them, as asked: the tables then do not describe one plan."""
    return first_run_at(case) < len(case["sql"]) and "REQ_OUTPUT_TABLES" in case.get("touched", [])


def check_orders(con, data, case, findings):
    """What the stores receive of a pack in a delivery is covered by what the
    DCs buy: outers shipped whole plus loose inners from opened outers."""
    totals = data.get("RES_PACK_TOTAL", [])
    geo = data.get("RES_PACK_GEO_QTY", [])
    if not totals and not geo:
        return
    inners = pack_inners(con, data)
    dcs = dc_ids(con, data)

    def num(v):
        return v if finite_number(v) else None

    total_by_key = {}
    for r in totals:
        key = (r["DELIVERY_ID"], r["PACK_ID"], r["PACK_TYPE"])
        if key in total_by_key:
            findings.add("orders", "two RES_PACK_TOTAL rows for one delivery and pack", str(r))
        total_by_key[key] = r
    store = {}
    dc = {}
    for r in geo:
        key = (r["DELIVERY_ID"], r["PACK_ID"], r["PACK_TYPE"])
        o, l = num(r["NUM_UNOPEN_OUTERS"]), num(r["NUM_LOOSE_INNERS"])
        if o is None or l is None:
            continue
        target = dc if r["GEO_ID"] in dcs else store
        acc = target.setdefault(key, {"outers": 0.0, "loose": 0.0, "geos": {}})
        acc["outers"] += o
        acc["loose"] += l
        acc["geos"][r["GEO_ID"]] = (o, l)
    has_store_rows = any(r["GEO_ID"] not in dcs for r in geo)
    has_dc_rows = any(r["GEO_ID"] in dcs for r in geo)

    # DC and store rows of one delivery and pack tell the same totals.
    if has_store_rows and has_dc_rows:
        for key in sorted(set(store) | set(dc), key=str):
            s = store.get(key, {"outers": 0.0, "loose": 0.0})
            d = dc.get(key, {"outers": 0.0, "loose": 0.0})
            if not close(s["outers"], d["outers"]) or not close(s["loose"], d["loose"]):
                findings.add("orders", "DC rows of RES_PACK_GEO_QTY differ from the sum of their store rows",
                             f"delivery {key[0]} pack {key[1]}: stores {s['outers']:g}+{s['loose']:g}, "
                             f"DCs {d['outers']:g}+{d['loose']:g}")
    received = store if has_store_rows else dc if has_dc_rows else None

    if totals and received is not None:
        for key, acc in sorted(received.items(), key=lambda kv: str(kv[0])):
            if (acc["outers"] > 0 or acc["loose"] > 0) and key not in total_by_key:
                findings.add("orders", "stores receive a pack that has no RES_PACK_TOTAL row",
                             f"delivery {key[0]} pack {key[1]}: {acc['outers']:g} outers + {acc['loose']:g} inners")
    for key, t in sorted(total_by_key.items(), key=lambda kv: str(kv[0])):
        outers, opened = num(t["NUM_OUTERS"]), num(t["NUM_OPENED_OUTERS"])
        if outers is None or opened is None:
            continue
        where = f"delivery {key[0]:g} pack {key[1]}" if is_number(key[0]) else f"delivery {key[0]} pack {key[1]}"
        if received is None:
            continue
        acc = received.get(key, {"outers": 0.0, "loose": 0.0})
        if not close(opened, outers - acc["outers"]):
            findings.add("orders", "NUM_OPENED_OUTERS is not NUM_OUTERS minus the store outers",
                         f"{where}: buys {outers:g}, opened {opened:g}, stores get {acc['outers']:g} outers")
        if acc["outers"] > outers + 1e-9:
            findings.add("orders", "stores receive more outers than the DCs buy",
                         f"{where}: DCs buy {outers:g} outers, stores get {acc['outers']:g} outers "
                         f"+ {acc['loose']:g} loose inners")
        n = inners.get(key[1])
        if n is not None and acc["loose"] > max(0.0, outers - acc["outers"]) * n + 1e-9:
            findings.add("orders", "stores receive more loose inners than the opened outers hold",
                         f"{where}: DCs buy {outers:g} outers of {n} inners, stores get {acc['outers']:g} "
                         f"outers + {acc['loose']:g} loose inners")

    # Per DC, where the run says what each DC buys (recommending types).
    constr = [r for r in data.get("RES_PACK_GEO_CONSTR", []) if finite_number(r.get("NUM_PACK_MIN"))
              and r["NUM_PACK_MIN"] >= 0]
    if constr and has_dc_rows:
        bought = {}
        for r in constr:
            bought[(r["DELIVERY_ID"], r["PACK_ID"], r["PACK_TYPE"], r["GEO_ID"])] = r["NUM_PACK_MIN"]
        for key, acc in sorted(dc.items(), key=lambda kv: str(kv[0])):
            for geo_id, (o, l) in sorted(acc["geos"].items()):
                b = bought.get(key + (geo_id,))
                if b is None:
                    if o > 0 or l > 0:
                        findings.add("orders", "a DC ships a pack it has no RES_PACK_GEO_CONSTR row for",
                                     f"delivery {key[0]} pack {key[1]} DC {geo_id}: {o:g}+{l:g}")
                    continue
                n = inners.get(key[1])
                if o > b + 1e-9 or (n is not None and l > (b - o) * n + 1e-9):
                    findings.add("orders", "a DC's stores receive more than the DC buys",
                                 f"delivery {key[0]} pack {key[1]} DC {geo_id}: buys {b:g} outers"
                                 f"{f' of {n} inners' if n else ''}, its stores get {o:g} outers + {l:g} loose inners")


def check_units(con, data, case, findings):
    """Each store's planned SKU quantity is what its packs give: outers x
    inners x units per inner plus loose inners x units per inner."""
    if set(case.get("touched", [])) & STRUCTURE_TABLES:
        return
    if any(c.startswith("REQUEST.USE_STD_SIZE_CD_FLG") for c in case.get("touched_columns", [])):
        return
    sizes = data.get("RES_PROD_GEO_SIZE_QTY", [])
    geo = data.get("RES_PACK_GEO_QTY", [])
    if not sizes or not geo:
        return
    dcs = dc_ids(con, data)
    inners = pack_inners(con, data)
    try:
        sku_map = {sku: (style, size) for sku, style, size in con.execute(
            "SELECT DISTINCT SKU_PROD_ID, PROD_ID, SRC_SIZE_CD FROM REQ_STORE_SIZE_NEED")}
        contents = {}
        rows = data.get("RES_PACK") or [
            {"PACK_ID": p, "PROD_ID": s, "NUM_OF_UNITS": u}
            for p, s, u in con.execute("SELECT PACK_ID, PROD_ID, NUM_OF_UNITS FROM REQ_PACK")]
    except sqlite3.Error:
        return
    for r in rows:
        contents.setdefault(r["PACK_ID"], []).append((r["PROD_ID"], r["NUM_OF_UNITS"]))
    units = {}
    for r in geo:
        if r["GEO_ID"] in dcs:
            continue
        n = inners.get(r["PACK_ID"])
        if n is None or r["PACK_ID"] not in contents:
            return
        for sku, per_inner in contents[r["PACK_ID"]]:
            if sku not in sku_map or not finite_number(per_inner):
                return
            style, size = sku_map[sku]
            k = (r["DELIVERY_ID"], r["GEO_ID"], style, size)
            units[k] = units.get(k, 0.0) + (r["NUM_UNOPEN_OUTERS"] * n + r["NUM_LOOSE_INNERS"]) * per_inner
    planned = {}
    for r in sizes:
        if r["GEO_ID"] in dcs:
            continue
        k = (r["DELIVERY_ID"], r["GEO_ID"], r["PROD_ID"], r["SRC_SIZE_CD"])
        planned[k] = planned.get(k, 0.0) + (r["NUM_PLANNED_ORDER"] if finite_number(r["NUM_PLANNED_ORDER"]) else 0)
    for k in sorted(set(units) | set(planned), key=str):
        u, p = units.get(k, 0.0), planned.get(k, 0.0)
        if not close(math.floor(u + 1e-9), p):
            findings.add("units", "RES_PROD_GEO_SIZE_QTY differs from the units of the store's packs",
                         f"delivery {k[0]} store {k[1]} {k[2]} size {k[3]}: planned {p:g}, packs give {u:g}")
            return


def check_sku_minimums(con, data, case, findings):
    """A run without a single message met each store minimum of a SKU."""
    if set(case.get("touched", [])) & STRUCTURE_TABLES:
        return
    sizes = data.get("RES_PROD_GEO_SIZE_QTY", [])
    if not sizes:
        return
    try:
        sku_map = {sku: (style, size) for sku, style, size in con.execute(
            "SELECT DISTINCT SKU_PROD_ID, PROD_ID, SRC_SIZE_CD FROM REQ_STORE_SIZE_NEED")}
        served = {(d, g) for d, g in con.execute("SELECT DELIVERY_ID, GEO_ID FROM REQ_DC_STORE")}
        rows = con.execute(
            "SELECT DELIVERY_ID, PROD_ID, GEO_ID, ORDER_MIN FROM REQ_SKU_STORE_MIN ORDER BY rowid").fetchall()
    except sqlite3.Error:
        return
    planned = {}
    for r in sizes:
        k = (r["DELIVERY_ID"], r["GEO_ID"], r["PROD_ID"], r["SRC_SIZE_CD"])
        if finite_number(r["NUM_PLANNED_ORDER"]):
            planned[k] = planned.get(k, 0.0) + r["NUM_PLANNED_ORDER"]
    seen = set()
    for delivery, sku, geo, minimum in rows:
        if (delivery, sku, geo) in seen:
            continue  # between rows at the same levels the first one stays
        seen.add((delivery, sku, geo))
        if sku not in sku_map or (delivery, geo) not in served:
            continue
        if not finite_number(minimum) or not 0 < minimum < 1e6:
            continue
        style, size = sku_map[sku]
        got = planned.get((delivery, geo, style, size), 0.0)
        if got < minimum:
            findings.add("limits", "a SKU's store minimum is not met, with rc 0 and no message",
                         f"delivery {delivery} {sku} at {geo}: minimum {minimum:g}, planned {got:g}")
            return


def check_objective(data, findings):
    rows = data.get("RES_OPT_OBJECTIVE_VALUE", [])
    for r in rows:
        h, m, t = r["HANDLING_COST"], r["MISMATCH_PENALTY_COST"], r["TOTAL_COST"]
        if all(finite_number(v) for v in (h, m, t)) and not close(t, h + m, rel=1e-9, absolute=2e-5):
            findings.add("objective", "TOTAL_COST is not HANDLING_COST + MISMATCH_PENALTY_COST", str(r))
    by_delivery = {}
    for r in rows:
        by_delivery.setdefault(r["DELIVERY_ID"], []).append(r)
    for delivery, rs in by_delivery.items():
        chain = [r for r in rs if r["GEO_ID"] == "CHAIN"]
        dcs = [r for r in rs if r["GEO_ID"] != "CHAIN"]
        if len(chain) == 1 and dcs:
            c = chain[0]["TOTAL_COST"]
            s = sum(r["TOTAL_COST"] for r in dcs if finite_number(r["TOTAL_COST"]))
            if finite_number(c) and not close(c, s, rel=1e-7, absolute=1e-3):
                findings.add("objective", "the CHAIN row is not the sum of the DC rows",
                             f"delivery {delivery}: CHAIN {c!r}, DCs {s!r}")


def result_fingerprint(db):
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    try:
        h = hashlib.sha256()
        for (t,) in con.execute(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'RES_%' ORDER BY name"):
            for row in con.execute(f"SELECT * FROM {quote_ident(t)} ORDER BY rowid"):
                h.update(repr((t, row)).encode())
        return h.hexdigest()
    finally:
        con.close()


def trim_log(path):
    try:
        size = path.stat().st_size
    except OSError:
        return
    if size <= KEEP_LOG:
        return
    with open(path, "rb") as f:
        head = f.read(KEEP_LOG // 4)
        f.seek(size - 3 * KEEP_LOG // 4)
        tail = f.read()
    with open(path, "wb") as f:
        f.write(head)
        f.write(f"\n... [{size - len(head) - len(tail)} bytes left out] ...\n".encode())
        f.write(tail)


ORDER_TABLES = ["RES_PACK_TOTAL", "RES_PACK_GEO_QTY", "RES_PROD_GEO_SIZE_QTY", "RES_OPT_OBJECTIVE_VALUE",
                "RES_PACK", "RES_PACK_HIER", "RES_PACK_GEO_CONSTR"]


def snapshot(db):
    """The order and pack result tables' rows, and how many messages."""
    con = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    try:
        snap = {t: fetch_table(con, t)[1] for t in ORDER_TABLES}
        snap["messages"] = con.execute("SELECT count(*) FROM RES_MESSAGE").fetchone()[0]
        return snap
    finally:
        con.close()


def check_mixed(first, second, findings):
    """After a fatal stop the order and pack tables hold all of the stopped
    run's rows or none: never some tables of each run."""
    kept = [t for t in ORDER_TABLES if first[t] and second[t] == first[t]]
    changed = [t for t in ORDER_TABLES if second[t] != first[t]]
    if kept and changed:
        findings.add("mixed", "a fatal second run leaves result tables of both runs",
                     f"changed: {', '.join(changed)}; still the first run's: {', '.join(kept)}")


def find_line(path, needle):
    """The first line of a (possibly huge) file that holds needle."""
    try:
        for data in file_blocks(path):
            i = data.find(needle)
            if i >= 0:
                j = data.rfind(b"\n", 0, i) + 1
                k = data.find(b"\n", i)
                return data[j:k if k >= 0 else len(data)].decode("utf-8", "replace")
    except OSError:
        pass
    return None


def run_case(case, opts, final, base_path, keep):
    """Builds the case's library in a new folder beside final, runs it and
    checks it. Returns the result record; the folder is renamed over final
    when there is a finding or keep, else removed."""
    with _whole():
        _working.add(threading.get_ident())
        workdir = dir_beside(final)
    try:
        return run_case_in(case, opts, workdir, final, base_path, keep)
    finally:
        # Once a stop has begun the folder is the stop's to remove.
        with _whole():
            if workdir in _scratch:
                shutil.rmtree(workdir, ignore_errors=True)
                del _scratch[workdir]
            _working.discard(threading.get_ident())
            _parked.notify_all()


def run_case_in(case, opts, workdir, final, base_path, keep):
    lib = workdir / "lib.db"
    make_library(case, base_path, lib)
    findings = Findings()
    first = None
    first_gave = False
    if first_run_at(case) < len(case["sql"]):
        d = workdir / "first-run"
        d.mkdir(exist_ok=True)
        run0 = run_statement(opts.build, lib, d / "log.txt", d / "stdout.txt", d / "stderr.txt",
                             case["statement"], opts.timeout)
        rc0 = run_return_code(d / "stderr.txt")
        first_gave = gave_result(run0, rc0)
        if not first_gave:
            # Its tables are no plan for the second run's to be held against.
            findings.add(end_class(run0, rc0), "the first run: " + (
                f"no end within {opts.timeout:g} s" if run0["timed_out"] else run_end(run0, rc0)))
        first = snapshot(lib)
        apply_sql(lib, case["sql"][first_run_at(case):])
    log, out, err = workdir / "log.txt", workdir / "stdout.txt", workdir / "stderr.txt"
    run = run_statement(opts.build, lib, log, out, err, case["statement"], opts.timeout)
    stderr = read_tail(err)
    rc = run_return_code(err)
    gave = gave_result(run, rc)

    san = sanitizer_signature(stderr)
    if san is None and scan_for(log, [b"runtime error:", b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer"]):
        san = sanitizer_signature(read_tail(log, 8 << 20)) or "sanitizer report in the log"
    if san:
        findings.add("memory" if "rss limit" in san else "sanitizer", san)
    if run["timed_out"]:
        findings.add("timeout", f"no end within {opts.timeout:g} s")
    elif run["exit"] < 0:
        number = -run["exit"]
        name = signal.Signals(number).name if number in signal.Signals._value2member_map_ else str(number)
        if name == "SIGXFSZ":
            findings.add("timeout", f"wrote more than {OUTPUT_LIMIT >> 20} MB of log (SIGXFSZ)")
        else:
            reason = abort_reason(stderr)
            findings.add("signal", f"{name}" + (f": {reason}" if reason else ""))
    elif rc is None and not san:
        findings.add("no-rc", run_end(run, rc))
    if rc is not None and not san and not run["timed_out"] and not gave:
        findings.add("exit-status", run_end(run, rc))
    # The module's own assertion ends the run through the fatal stop; it
    # names an internal inconsistency, whatever the input.
    line = find_line(log, b"Assertion failed:")
    if line:
        findings.add("assertion", re.sub(r"^.*?(Assertion failed:)", r"\1", line).strip()[:200])

    # A run that gave no result is a finding above; its tables are no plan.
    data = {}
    if gave:
        try:
            data = check_results(lib, case, rc, findings, first["messages"] if first else 0)
        except sqlite3.Error as e:
            findings.add("null", f"result tables unreadable: {e}")
    if first_gave and gave and rc >= 1000 and not stale_tables_possible(case):
        check_mixed(first, snapshot(lib), findings)

    own = data.get("RES_MESSAGE", [])[first["messages"] if first else 0:]
    messages = sorted({int(r["MESSAGE_SK"]) for r in own if finite_number(r.get("MESSAGE_SK"))})
    if case.get("mutation_count") == 0 and gave and 1000 <= rc != 3000 and 567 not in messages:
        # The examples are valid libraries: a stop there, for options in
        # range, is a fault of its own (a stop on a time limit without any
        # plan is documented).
        findings.add("fatal-clean", f"rc {rc} on an unchanged library, messages {messages}")

    if (opts.twice and gave and not findings.items and first is None
            and (case["code"] == 0 or case["type"] in ("PSS", "PLK", "LKD"))):
        fingerprint = result_fingerprint(lib)
        second_dir = workdir / "second"
        second_dir.mkdir(exist_ok=True)
        lib2 = second_dir / "lib.db"
        make_library(case, base_path, lib2)
        run2 = run_statement(opts.build, lib2, second_dir / "log.txt", second_dir / "stdout.txt",
                             second_dir / "stderr.txt", case["statement"], opts.timeout)
        rc2 = run_return_code(second_dir / "stderr.txt")
        if not run2["timed_out"]:
            if not gave_result(run2, rc2):
                # Its tables are not compared: they are no plan.
                findings.add(end_class(run2, rc2), f"the second run: {run_end(run2, rc2)}")
            elif result_fingerprint(lib2) != fingerprint:
                findings.add("nondeterministic", "two runs of the same library give different result tables")
        if not findings.items:
            shutil.rmtree(second_dir, ignore_errors=True)

    result = {
        "id": case["id"], "type": case["type"], "code": case["code"], "scenario": case["scenario"],
        "rc": rc, "outcome": outcome(rc, gave), "messages": messages[:40],
        "findings": [{"class": c, "signature": s, "detail": d[:600]} for c, s, d in findings.items], **run,
    }
    (workdir / "case.json").write_text(json.dumps(case, indent=1) + "\n")
    (workdir / "case.sql").write_text(case_sql_text(case))
    (workdir / "result.json").write_text(json.dumps(result, indent=1) + "\n")
    if findings.items or keep:
        trim_log(log)
        refused = put_case_in_place(workdir, final)
        if refused:
            result["refused"] = refused
    return result


def outcome(rc, gave):
    """A run that gave no result is counted as one: never as ok, warning or
    fatal by a return code it may have written."""
    if not gave:
        return "no-result"
    return "ok" if rc == 0 else "warning" if rc < 1000 else "fatal"


def case_sql_text(case):
    lines = [f"-- sweep case {case['id']}: {case['type']}, code {case['code']}, scenario {case['scenario']}",
             "-- library: " + " ; ".join(f"sqlite3 lib.db < {f}" for f in case["base_files"] + ["case.sql"]),
             f"-- run: build-sanitize/zandrel-run --lib sweep=lib.db '{case['statement']}'",
             f"-- replay: tools/sweep-bad-input.py --replay {case['id']}"]
    return "\n".join(lines + case["sql"]) + "\n"


# ---------------------------------------------------------------- driver

def summarize(results, cases, out_dir, started, opts, stream=sys.stdout):
    by_outcome = {}
    by_class = {}
    signatures = {}
    for r in results:
        by_outcome[r["outcome"]] = by_outcome.get(r["outcome"], 0) + 1
        classes = sorted({f["class"] for f in r["findings"]})
        for c in classes:
            by_class[c] = by_class.get(c, 0) + 1
        for f in r["findings"]:
            signatures.setdefault((f["class"], f["signature"]), []).append(r)
    lines = []
    lines.append(f"runs: {len(results)} in {time.monotonic() - started:.0f} s (seed {opts.seed}, -j{opts.jobs})")
    lines.append("outcome: " + ", ".join(
        f"{k} {by_outcome.get(k, 0)}" for k in ("ok", "warning", "fatal", "no-result")) +
        "   (ok rc 0, warning rc 1-999, fatal rc >= 1000, each with its exit status 0, 1, 2; no-result: "
        "no \"return code N\" line, another exit status, a signal or the timeout)")
    with_findings = sum(1 for r in results if r["findings"])
    lines.append(f"runs with findings: {with_findings}")
    lines.append("findings by class (runs): " + ", ".join(
        f"{c} {by_class.get(c, 0)}" for c in FINDING_CLASSES))
    refused = [r["refused"] for r in results if r.get("refused")]
    if refused:
        lines.append(f"case folders not kept: {len(refused)}")
        lines.extend(f"  {words}" for words in refused)
    if signatures:
        lines.append("")
        lines.append("distinct findings (class: signature - runs - smallest cases; "
                     "tools/sweep-bad-input.py --replay ID):")
        for (cls, sig), rs in sorted(signatures.items(), key=lambda kv: (FINDING_CLASSES.index(kv[0][0]), kv[0][1])):
            examples = sorted(rs, key=lambda r: (r.get("mutation_count", 9), r.get("cpu", 0), r["id"]))[:3]
            lines.append(f"  {cls}: {sig} - {len(rs)} - " + ", ".join(
                f"{e['id']} ({e['type']} c{e['code']} s{e['scenario']})" for e in examples))
    text = "\n".join(lines) + "\n"
    stream.write(text)
    if out_dir:
        write_new(out_dir / "summary.txt", text)
        # Every run with a finding, with its mutations, to read without replaying.
        detail = []
        for r in results:
            if not r["findings"]:
                continue
            case = cases.get(r["id"], {})
            detail.append(f"== {r['id']}: {r['type']} code {r['code']} scenario {r['scenario']}, rc {r['rc']}, "
                          f"exit {r['exit']}, {r['cpu']} CPU-s, messages {r['messages']}")
            detail.append(f"   statement: {case.get('statement', '?')}")
            for stmt in case.get("sql", [])[1:]:
                if stmt not in SCENARIO_LIMITS.values():
                    detail.append(f"   sql: {stmt if len(stmt) < 300 else stmt[:300] + ' ...'}")
            if "first_run_after" in case:
                detail.append(f"   (run once before the statement {case['first_run_after'] + 1} of the SQL)")
            for f in r["findings"]:
                detail.append(f"   {f['class']}: {f['signature']}" + (f" -- {f['detail']}" if f["detail"] else ""))
        write_new(out_dir / "findings.txt", "\n".join(detail) + "\n")


def find_case(spec, out_dir):
    p = Path(spec)
    if p.is_dir():
        p = p / "case.json"
    if p.is_file():
        return json.loads(p.read_text())
    candidate = out_dir / "cases" / spec / "case.json"
    if candidate.is_file():
        return json.loads(candidate.read_text())
    sys.exit(f"no case {spec}: give a case id kept under {out_dir}/cases, or a case directory or case.json")


def replay(opts):
    status = 0
    for spec in opts.replay:
        case = find_case(spec, opts.out)
        for rel, sha in case.get("base_sha", {}).items():
            if (ROOT / rel).exists() and file_sha(ROOT / rel) != sha:
                print(f"note: {rel} changed since the case was made; the library differs from the sweep's")
        base_dir = out_folder(out_folder(opts.out) / "base")
        base_path = build_base(case["base"], base_dir)
        workdir = out_folder(opts.out / "replay") / case["id"]
        result = run_case(case, opts, workdir, base_path, keep=True)
        if result.get("refused"):
            sys.stderr.write(f"sweep-bad-input.py: {result['refused']}\n")
            status = 1
        print(f"case {case['id']}: {case['type']}, code {case['code']}, scenario {case['scenario']}")
        for stmt in case["sql"]:
            print(f"  sql: {stmt if len(stmt) < 400 else stmt[:400] + ' ...'}")
        print(f"  statement: {case['statement']}")
        rc = result["rc"]
        print(f"  return code {rc}, exit {result['exit']}, {result['cpu']} CPU-s, {result['wall']} s, "
              f"messages {result['messages']}")
        for f in result["findings"]:
            print(f"  FINDING {f['class']}: {f['signature']}" + (f"\n      {f['detail']}" if f["detail"] else ""))
        if not result["findings"]:
            print("  no finding")
        if not result.get("refused"):
            print(f"  kept in {workdir} (lib.db, log.txt, stderr.txt, case.sql)")
        if result["findings"]:
            status = 1
    return status


def run_step(cmd, **kwargs):
    """A build step, ended by a stop as a run is."""
    proc = start_child(cmd, stdin=subprocess.DEVNULL, **kwargs)
    child_ended(proc, block=True)
    reap_child(proc)
    status = proc.returncode
    if status != 0:
        raise subprocess.CalledProcessError(status, cmd)


def make_build(build):
    flags = "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    run_step(["cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
              f"-DCMAKE_CXX_FLAGS={flags}", f"-DCMAKE_C_FLAGS={flags}",
              "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined",
              "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"], stdout=subprocess.DEVNULL)
    run_step(["nice", "ninja", "-j4", "-C", str(build), "zandrel", "zandrel-run"])


def parse_list(text, allowed, kind):
    items = [t.strip() for t in text.split(",") if t.strip()]
    for t in items:
        if t not in allowed:
            sys.exit(f"unknown {kind} {t!r}; choose from {', '.join(map(str, allowed))}")
    return items


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog="Writes under --out the base libraries (base/), every case with a finding\n"
                                        "(every case with --keep) with its SQL and statement (cases/ID/, with\n"
                                        "--replay replay/ID/), runs.jsonl, summary.txt and findings.txt; the\n"
                                        "summary also goes to standard output. Each is made new beside its name\n"
                                        "and renamed over it (runs.jsonl made new once what stood there is\n"
                                        "removed): whatever stood there (a link, a FIFO, an earlier one) is\n"
                                        "replaced as a name, never written through. --out, base/, cases/ and\n"
                                        "replay/ must be folders of your own (a link there is refused, not\n"
                                        "followed); others stop the sweep (status 2), and so does a folder at the\n"
                                        "name of a file it writes. An earlier cases/ID/ or replay/ID/ is replaced\n"
                                        "only when it holds nothing but what the sweep writes there (lib.db and\n"
                                        "its journal, log.txt, stdout.txt, stderr.txt, case.json, case.sql,\n"
                                        "result.json, core files, first-run/ and second/ with their files), each\n"
                                        "of its kind (a link or a FIFO there is removed as a name); one that\n"
                                        "holds anything else (a planner's notes.txt, a file at first-run) is left\n"
                                        "whole, named with what it holds, and the run's new files of the case are\n"
                                        "not kept; so is anything but a folder, a link or a FIFO at cases/ID.\n"
                                        "A run that gave no result (no line \"return code N\" on standard error,\n"
                                        "or an exit status other than 0 for N = 0, 1 for 1-999, 2 for 1000 and\n"
                                        "above) is counted as no-result, never ok, and its tables are not checked.\n"
                                        "Exit status: 0 when the sweep ran (its findings are in the summary); with\n"
                                        "--replay, 1 when a case still has a finding; 1 when a case's folder was\n"
                                        "not kept (above), or for a missing build or case; 2 usage, an --out that\n"
                                        "is not your own folder, or a folder at a file's name; 128 + N when signal N\n"
                                        "(INT, TERM, HUP) stopped it, after it ended the runs it started (TERM,\n"
                                        "then KILL after five seconds) and removed what it had made beside a\n"
                                        "name and not yet renamed over it.\n\n"
                                        "Example: tools/sweep-bad-input.py --seed 7 --count 500 -j4")
    ap.add_argument("--seed", type=int, default=1, help="seed of the cases (default 1)")
    ap.add_argument("--count", type=int, default=100, help="number of cases (default 100)")
    ap.add_argument("--first", type=int, default=0, help="index of the first case (default 0)")
    ap.add_argument("-j", "--jobs", type=int, default=4, help="runs at a time (default 4)")
    ap.add_argument("--timeout", type=float, default=180, help="wall seconds per run (default 180)")
    ap.add_argument("--build", type=Path, default=ROOT / "build-sanitize",
                    help="build with zandrel-run and libzandrel.so (default build-sanitize)")
    ap.add_argument("--make-build", action="store_true",
                    help="configure and build the module and runner with the sanitizers into --build first")
    ap.add_argument("--out", type=Path, default=Path(os.environ.get("TMPDIR", "/tmp")) / "zandrel-sweep",
                    help="where cases and the summary go (default $TMPDIR/zandrel-sweep)")
    ap.add_argument("--types", default=",".join(TYPES), help="request types to draw from (comma list)")
    ap.add_argument("--codes", default="0,1,2,3,4", help="algorithm codes to draw from (default 0-4)")
    ap.add_argument("--scenarios", default="0,1,2", help="scenario codes to draw from (default 0-2)")
    ap.add_argument("--keep", action="store_true", help="keep every case's directory, not only findings")
    ap.add_argument("--twice", action="store_true",
                    help="run each heuristic case (code 0, or a profile type) twice and compare the results")
    ap.add_argument("--no-mutations", action="store_true",
                    help="the unchanged examples (type, code, scenario and MAXTIME only): checks the checks")
    ap.add_argument("--list", action="store_true", help="print the cases' SQL and statements, run nothing")
    ap.add_argument("--replay", nargs="+", metavar="CASE", help="run kept cases again (id, directory or case.json)")
    opts = ap.parse_args()
    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, stop_children)
    opts.build = opts.build.resolve()
    # --out as given, before anything runs: resolved first, a link there
    # would be followed, and the sweep would write wherever it leads.
    out_folder(opts.out)
    opts.out = opts.out.resolve()

    if opts.make_build:
        make_build(opts.build)
    if not opts.list:
        for f in ("zandrel-run", "libzandrel.so"):
            if not (opts.build / f).exists():
                sys.exit(f"{opts.build / f} is missing: run tools/test-sanitize.sh, or add --make-build")
    if opts.replay:
        return replay(opts)

    types = parse_list(opts.types, TYPES, "type")
    codes = [int(c) for c in parse_list(opts.codes, [str(i) for i in range(5)], "algorithm code")]
    scenarios = [int(s) for s in parse_list(opts.scenarios, ["0", "1", "2"], "scenario")]
    base_dir = out_folder(out_folder(opts.out) / "base")
    cases = [make_case(opts.seed, i, types, codes, scenarios, base_dir, not opts.no_mutations)
             for i in range(opts.first, opts.first + opts.count)]
    if opts.list:
        for c in cases:
            sys.stdout.write(case_sql_text(c) + f"-- {c['statement']}\n\n")
        return 0

    out_folder(opts.out / "cases")
    runs_path = opts.out / "runs.jsonl"
    for name in ("summary.txt", "findings.txt"):
        no_folder_at(opts.out / name)
    started = time.monotonic()
    results = []
    lock = threading.Lock()
    with open_new(runs_path) as runs_file, concurrent.futures.ThreadPoolExecutor(max_workers=opts.jobs) as pool:
        futures = {pool.submit(run_case, c, opts, opts.out / "cases" / c["id"],
                               build_base(c["base"], base_dir), opts.keep): c for c in cases}
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            case = futures[future]
            try:
                r = future.result()
            except Exception as e:  # a fault of the sweep itself, not of the run
                r = {"id": case["id"], "type": case["type"], "code": case["code"], "scenario": case["scenario"],
                     "rc": None, "outcome": "no-result", "messages": [], "exit": None, "cpu": 0, "wall": 0,
                     "findings": [{"class": "no-rc", "signature": f"sweep error: {e!r}", "detail": ""}]}
            r["mutation_count"] = case["mutation_count"]
            r["statement"] = case["statement"]
            r["sql"] = [s for s in case["sql"][1:] if s not in SCENARIO_LIMITS.values()]
            with lock:
                results.append(r)
                runs_file.write(json.dumps(r) + "\n")
                runs_file.flush()
            tag = "; ".join(f"{f['class']}: {f['signature']}" for f in r["findings"])
            print(f"[{done}/{len(cases)}] {r['id']} {r['type']} c{r['code']} s{r['scenario']} rc {r['rc']} "
                  f"{r['cpu']:.1f} CPU-s" + (f"  ** {tag}" if tag else ""), flush=True)
    results.sort(key=lambda r: r["id"])
    print()
    summarize(results, {c["id"]: c for c in cases}, opts.out, started, opts)
    print(f"cases with findings are in {opts.out / 'cases'} (all of them in findings.txt); "
          f"every run in {runs_path}")
    refused = [r["refused"] for r in results if r.get("refused")]
    for words in refused:
        sys.stderr.write(f"sweep-bad-input.py: {words}\n")
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
