"""Reads a table with an independent reader from Debian and compares it with a fixture's JSON.

usage: independent_read.py READER TABLE.dbf EXPECTED.json
READER is "dbfread" (python3-dbfread) or "dbf" (python3-dbf). Only the values the import can
set are compared: character, numeric, date, logical and memo fields. Exit 0 when all agree.
"""
import datetime
import decimal
import json
import sys


def normal(ftype, value):
    """Brings a reader's value and the JSON's text to one comparable form."""
    if value is None:
        return "" if ftype in "CM" else None
    if ftype in "CM":
        return value.rstrip(" ") if isinstance(value, str) else value.decode("cp1252").rstrip(" ")
    if ftype in "NF":
        if isinstance(value, str):
            value = value.strip()
            return None if value == "" else decimal.Decimal(value)
        return decimal.Decimal(str(value)).normalize() if value is not None else None
    if ftype == "D":
        if isinstance(value, str):
            return None if value == "" else datetime.date(int(value[:4]), int(value[4:6]), int(value[6:]))
        return datetime.date(value.year, value.month, value.day) if value else None
    if ftype == "L":
        if isinstance(value, str):
            return None if value == "" else value == "T"
        return bool(value)
    return value


def read_dbfread(path):
    import dbfread
    table = dbfread.DBF(path, encoding="cp1252", char_decode_errors="strict", load=True)
    return [dict(r) for r in table.records]


def read_dbf(path):
    import dbf
    table = dbf.Table(path, codepage="cp1252")
    table.open(dbf.READ_ONLY)
    try:
        names = table.field_names
        rows = []
        for rec in table:
            row = {}
            for n in names:
                v = rec[n]
                if isinstance(v, (dbf.Date,)):
                    v = v._date if v else None
                elif hasattr(v, "_value"):  # dbf's Logical
                    v = v._value if v in (True, False) else None
                row[n.upper()] = v
            rows.append(row)
        return rows
    finally:
        table.close()


def main():
    reader, path, expected_path = sys.argv[1:4]
    expected = json.load(open(expected_path, encoding="utf-8"))
    rows = (read_dbfread if reader == "dbfread" else read_dbf)(path)
    if len(rows) != len(expected["records"]):
        print(f"{reader}: {len(rows)} records, expected {len(expected['records'])}")
        return 1
    bad = 0
    for row, rec in zip(rows, expected["records"]):
        for f in expected["fields"]:
            name, ftype = f["name"], f["type"]
            if ftype not in "CNFDLM" or f.get("flags", 0) & 1:
                continue
            want = rec["values"][name]
            if want is None:
                continue
            got = row.get(name, row.get(name.lower()))
            if ftype in "NF" and want.strip() == "" and got in (None, 0):
                continue
            if ftype == "L" and want == "" and got is None:
                continue
            if normal(ftype, got) != normal(ftype, want):
                print(f"{reader}: record {rec['recno']} {name}: {got!r} != {want!r}")
                bad += 1
    print(f"{reader}: {len(rows)} records, {bad} differences")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
