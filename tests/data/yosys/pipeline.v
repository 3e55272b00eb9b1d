// Two-level hierarchy: top -> stage (x2) -> adder. Flattened, its nets carry "hdlname".
module adder(input [1:0] a, input [1:0] b, output [1:0] s);
  assign s = a + b;
endmodule

module stage(input clk, input [1:0] a, input [1:0] b, output reg [1:0] q);
  wire [1:0] sum;
  adder add0(.a(a), .b(b), .s(sum));
  always @(posedge clk) q <= sum;
endmodule

module pipeline(input clk, input [1:0] x, input [1:0] y, output [1:0] out);
  wire [1:0] mid;
  stage s0(.clk(clk), .a(x), .b(y), .q(mid));
  stage s1(.clk(clk), .a(mid), .b(x), .q(out));
endmodule
