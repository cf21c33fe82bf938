// The grid lines take their colour as it is.
vec4 line_material_color(vec4 color) { return color; }
