#!/usr/bin/env bash
echo "The demonstration is not built yet."
