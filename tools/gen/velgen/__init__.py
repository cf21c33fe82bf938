"""Build-time generators of velmorin's embedded assets (standard library only)."""
