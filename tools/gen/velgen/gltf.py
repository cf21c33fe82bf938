"""glTF 2.0 document builder writing self-contained .glb or .gltf (data URIs) files."""
import base64
import json
import struct

FLOAT, UINT8, UINT16, UINT32 = 5126, 5121, 5123, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963
NEAREST, CLAMP = 9728, 33071
_COMPONENTS = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}
_FORMAT = {FLOAT: "f", UINT8: "B", UINT16: "H", UINT32: "I"}


class Document:
    def __init__(self):
        self.json = {"asset": {"version": "2.0", "generator": "velmorin tools/gen"},
                     "scene": 0, "scenes": [], "nodes": [], "meshes": [], "materials": [],
                     "buffers": [], "bufferViews": [], "accessors": []}
        self.blob = bytearray()

    def _view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.blob += data
        self.json["bufferViews"].append(view)
        return len(self.json["bufferViews"]) - 1

    def accessor(self, values, kind, component=FLOAT, target=None, bounds=False):
        """values: flat list of numbers; kind: SCALAR, VEC3, ...; returns the accessor index."""
        n = _COMPONENTS[kind]
        if len(values) % n:
            raise ValueError("accessor data is not a whole number of %s" % kind)
        data = struct.pack("<%d%s" % (len(values), _FORMAT[component]), *values)
        acc = {"bufferView": self._view(data, target), "componentType": component,
               "count": len(values) // n, "type": kind}
        if bounds:
            acc["min"] = [min(values[i::n]) for i in range(n)]
            acc["max"] = [max(values[i::n]) for i in range(n)]
        self.json["accessors"].append(acc)
        return len(self.json["accessors"]) - 1

    def add(self, key, item):
        self.json.setdefault(key, []).append(item)
        return len(self.json[key]) - 1

    def texture_png(self, png, data_uri=False):
        """Embeds a PNG with a nearest-filtered sampler (crisp voxel texels); returns the texture index."""
        if data_uri:
            image = {"uri": "data:image/png;base64," + base64.b64encode(png).decode("ascii")}
        else:
            image = {"bufferView": self._view(png), "mimeType": "image/png"}
        img = self.add("images", image)
        if not self.json.get("samplers"):
            self.add("samplers", {"magFilter": NEAREST, "minFilter": NEAREST, "wrapS": CLAMP, "wrapT": CLAMP})
        return self.add("textures", {"sampler": 0, "source": img})

    def _finish(self):
        doc = dict(self.json)
        for key in [k for k, v in doc.items() if isinstance(v, list) and not v]:
            del doc[key]
        return doc

    def glb(self):
        while len(self.blob) % 4:
            self.blob.append(0)
        doc = self._finish()
        doc["buffers"] = [{"byteLength": len(self.blob)}]
        text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode("utf-8")
        text += b" " * (-len(text) % 4)
        total = 12 + 8 + len(text) + 8 + len(self.blob)
        return (struct.pack("<III", 0x46546C67, 2, total)
                + struct.pack("<II", len(text), 0x4E4F534A) + text
                + struct.pack("<II", len(self.blob), 0x004E4942) + bytes(self.blob))

    def gltf(self):
        doc = self._finish()
        doc["buffers"] = [{"byteLength": len(self.blob), "uri": "data:application/octet-stream;base64,"
                           + base64.b64encode(bytes(self.blob)).decode("ascii")}]
        return (json.dumps(doc, indent=1, sort_keys=True) + "\n").encode("utf-8")


def read(data):
    """Parses a .glb or .gltf written above; returns (json, binary buffer)."""
    if data[:4] == b"glTF":
        jlen = struct.unpack("<I", data[12:16])[0]
        doc = json.loads(data[20:20 + jlen])
        blen = struct.unpack("<I", data[20 + jlen:24 + jlen])[0]
        return doc, data[28 + jlen:28 + jlen + blen]
    doc = json.loads(data)
    uri = doc["buffers"][0]["uri"]
    return doc, base64.b64decode(uri.split(",", 1)[1])


def read_accessor(doc, blob, index):
    acc = doc["accessors"][index]
    view = doc["bufferViews"][acc["bufferView"]]
    n = _COMPONENTS[acc["type"]]
    fmt = _FORMAT[acc["componentType"]]
    count = acc["count"] * n
    offset = view.get("byteOffset", 0) + acc.get("byteOffset", 0)
    values = struct.unpack_from("<%d%s" % (count, fmt), blob, offset)
    return [values[i:i + n] for i in range(0, count, n)] if n > 1 else list(values)


def read_image(doc, blob, index):
    image = doc["images"][index]
    if "uri" in image:
        return base64.b64decode(image["uri"].split(",", 1)[1])
    view = doc["bufferViews"][image["bufferView"]]
    start = view.get("byteOffset", 0)
    return bytes(blob[start:start + view["byteLength"]])
