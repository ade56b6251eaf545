#!/usr/bin/python3
"""validate_sbom.py BOM.json...: each file against the CycloneDX 1.5 JSON
schema in cyclonedx/ beside this file; prints each error, exits 1 on any."""
import json
import os
import sys

import jsonschema

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "cyclonedx")
store = {}
for name in ("bom-1.5.schema.json", "spdx.schema.json", "jsf-0.82.schema.json"):
    with open(os.path.join(here, name), encoding="utf-8") as schema_file:
        schema = json.load(schema_file)
    store[schema["$id"]] = schema
bom_schema = store["http://cyclonedx.org/schema/bom-1.5.schema.json"]
validator = jsonschema.Draft7Validator(bom_schema, resolver=jsonschema.RefResolver.from_schema(bom_schema, store=store),
                                       format_checker=jsonschema.FormatChecker())
failed = False
for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as bom_file:
        bom = json.load(bom_file)
    for error in sorted(validator.iter_errors(bom), key=lambda e: list(e.absolute_path)):
        failed = True
        print(f"{path}: {'/'.join(str(p) for p in error.absolute_path) or '(top)'}: {error.message}")
sys.exit(1 if failed else 0)
